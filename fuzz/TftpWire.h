#pragma once
// TFTP packets as the fuzz target reads them, spelled out byte by byte and
// kept apart from the engine's own readers, so that the engine is judged
// against an independent reading of the wire. The packets it writes come
// from the tests' builders (support/TftpPackets.h), which are just as
// independent of the engine.

#include "support/TftpPackets.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::fuzz::wire {

using testsupport::packets::Ack;
using testsupport::packets::BlockNumberSpan;
using testsupport::packets::Data;
using testsupport::packets::Error;
using testsupport::packets::Fields;
using testsupport::packets::HeaderSize;
using testsupport::packets::OpAck;
using testsupport::packets::OpData;
using testsupport::packets::OpError;
using testsupport::packets::OpOptionAck;
using testsupport::packets::OpReadRequest;
using testsupport::packets::OptionAck;
using testsupport::packets::OpWriteRequest;
using testsupport::packets::Pattern;
using testsupport::packets::Request;

inline constexpr std::size_t BlockSize = 512;
inline constexpr std::size_t FullDataSize = HeaderSize + BlockSize;  // 516

inline constexpr int ErrorIllegalOperation = 4;
inline constexpr int ErrorUnknownTransferID = 5;
inline constexpr int ErrorOptionsRefused = 8;

inline int ByteAt(std::string_view packet, std::size_t offset)
{
    return static_cast<unsigned char>(packet[offset]);
}

// The opcode when the packet has a whole header of this kind: two opcode
// bytes with a zero high byte and the two number bytes. -1 otherwise.
inline int OpcodeOf(std::string_view packet)
{
    return packet.size() >= HeaderSize && packet[0] == '\0' ? ByteAt(packet, 1) : -1;
}

// The block number or error code; only meaningful when OpcodeOf is not -1.
inline int NumberOf(std::string_view packet)
{
    return ByteAt(packet, 2) * 256 + ByteAt(packet, 3);
}

// The packets a transfer acts on, as strictly as the engine must read them,
// under the block size in effect.
inline bool IsData(std::string_view packet, std::size_t blockSize = BlockSize)
{
    return OpcodeOf(packet) == OpData && packet.size() <= HeaderSize + blockSize;
}

inline bool IsOversizeData(std::string_view packet, std::size_t blockSize = BlockSize)
{
    return OpcodeOf(packet) == OpData && packet.size() > HeaderSize + blockSize;
}

inline bool IsAck(std::string_view packet)
{
    return OpcodeOf(packet) == OpAck && packet.size() == HeaderSize;
}

inline bool IsError(std::string_view packet)
{
    return OpcodeOf(packet) == OpError;
}

// An OACK: its opcode, whatever follows (its fields are judged apart).
inline bool IsOptionAck(std::string_view packet)
{
    return packet.size() >= 2 && packet[0] == '\0' && ByteAt(packet, 1) == OpOptionAck;
}

inline std::string_view PayloadOf(std::string_view packet)
{
    return packet.substr(HeaderSize);
}

// An ERROR's text: up to its first zero byte or the end of the packet.
inline std::string ErrorTextOf(std::string_view packet)
{
    const std::string_view text = packet.substr(HeaderSize);
    return std::string(text.substr(0, text.find('\0')));
}

// Option fields (a request's after its mode, an OACK's after its opcode) as
// name and value pairs, names in lower case; nullopt when a string lacks its
// zero byte or a name its value.
inline std::optional<std::vector<std::pair<std::string, std::string>>> OptionPairs(std::string_view fields)
{
    std::vector<std::string> strings;
    while (!fields.empty()) {
        const auto end = fields.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        strings.emplace_back(fields.substr(0, end));
        fields.remove_prefix(end + 1);
    }
    if (strings.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < strings.size(); i += 2) {
        std::string name = strings[i];
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        pairs.emplace_back(std::move(name), strings[i + 1]);
    }
    return pairs;
}

// A value of plain decimal digits (at most 18), or nullopt.
inline std::optional<std::int64_t> NumberIn(std::string_view text)
{
    constexpr std::size_t LongestNumber = 18;
    if (text.empty() || text.size() > LongestNumber) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace ostrel::fuzz::wire
