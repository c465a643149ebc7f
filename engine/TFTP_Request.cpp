/*
 * Parses a read or write request strictly. It takes the opcode's two bytes, then the name and the
 * mode, each cut at its zero byte. The mode is checked against the three text modes, and
 * everything after it is kept whole for the option grant.
 */
#include "engine/TFTP_Request.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ostrel {

namespace {

constexpr std::size_t OpcodeSize = 2;
constexpr std::array<std::string_view, 3> Modes = {"netascii", "octet", "mail"};

// The zero-terminated field at the front of `rest`, which then starts
// after it; nullopt when there is no zero byte.
std::optional<std::string_view> TakeField(std::string_view& rest)
{
    const auto end = rest.find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return field;
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

}  // namespace

std::optional<TFTP_Request> TFTP_Request::Parse(std::string_view packet)
{
    // A packet of the opcode alone cannot hold a name. The first opcode byte must be zero, so only
    // opcodes 1 and 2 pass.
    if (packet.size() <= OpcodeSize || packet.size() > LongestRequest || packet[0] != '\0' ||
        (packet[1] != ReadOpcode && packet[1] != WriteOpcode)) {
        return std::nullopt;
    }
    TFTP_Request request;
    request.opcode_ = packet[1];
    std::string_view rest = packet.substr(OpcodeSize);
    const auto name = TakeField(rest);
    const auto mode = TakeField(rest);
    if (!name || name->empty() || !mode) {
        return std::nullopt;
    }
    // The mode is compared in lower case, so "OCTET" is taken and stored as "octet".
    request.mode_ = Lowered(*mode);
    if (std::find(Modes.begin(), Modes.end(), request.mode_) == Modes.end()) {
        return std::nullopt;
    }
    request.fileName_ = std::string(*name);
    request.optionFields_ = std::string(rest);
    return request;
}

}  // namespace ostrel
