#include "engine/TFTP_Options.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace ostrel {

namespace {

constexpr const char* BlockSizeName = "blksize";
constexpr const char* WindowSizeName = "windowsize";
constexpr const char* TransferSizeName = "tsize";
constexpr const char* TimeoutName = "timeout";
constexpr int LargestTimeoutSeconds = 255;
// More digits than any value here needs: longer is malformed, not large.
constexpr std::size_t LongestNumber = 18;

void AppendField(std::string& out, std::string_view name, std::int64_t value)
{
    out.append(name).push_back('\0');
    out.append(std::to_string(value)).push_back('\0');
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Plain decimal digits only: no sign, no spaces, no leading "+".
std::optional<std::int64_t> NumberIn(std::string_view text)
{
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

// The zero-terminated strings of the fields, or nullopt when the last one is
// not terminated.
std::optional<std::vector<std::string_view>> Strings(std::string_view fields)
{
    std::vector<std::string_view> strings;
    while (!fields.empty()) {
        const auto end = fields.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        strings.push_back(fields.substr(0, end));
        fields.remove_prefix(end + 1);
    }
    return strings;
}

// Every option this side asks for, and the only ones it grants.
bool IsKnown(std::string_view name)
{
    return name == BlockSizeName || name == WindowSizeName || name == TransferSizeName || name == TimeoutName;
}

}  // namespace

TFTP_Options TFTP_Options::ToAsk(bool ipv6, std::int64_t transferSize)
{
    TFTP_Options options;
    options.blockSize_ = ipv6 ? BlockSizeIPv6 : BlockSizeIPv4;
    options.windowSize_ = RequestedWindowSize;
    options.transferSize_ = transferSize;
    options.timeoutSeconds_ = RequestedTimeoutSeconds;
    return options;
}

std::string TFTP_Options::RequestFields() const
{
    std::string fields;
    AppendField(fields, BlockSizeName, blockSize_);
    AppendField(fields, WindowSizeName, windowSize_);
    AppendField(fields, TransferSizeName, transferSize_);
    AppendField(fields, TimeoutName, timeoutSeconds_);
    return fields;
}

std::optional<TFTP_Options::Granted> TFTP_Options::Accept(std::string_view fields, std::string& why) const
{
    const auto strings = Strings(fields);
    if (!strings || strings->size() % 2 != 0) {
        why = "its option answer is malformed";
        return std::nullopt;
    }
    Granted granted;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < strings->size(); i += 2) {
        const std::string name = Lowered((*strings)[i]);
        const auto value = NumberIn((*strings)[i + 1]);
        if (!seen.insert(name).second) {
            why = "it answered an option twice";
            return std::nullopt;
        }
        if (!IsKnown(name)) {
            why = "it answered an option that was not asked for";
            return std::nullopt;
        }
        if (!value) {
            why = "it answered an option with a value that is not a number";
            return std::nullopt;
        }
        if (name == BlockSizeName && *value >= SmallestBlockSize && *value <= std::min(blockSize_, LargestBlockSize)) {
            granted.blockSize = static_cast<int>(*value);
        } else if (name == WindowSizeName && *value >= 1 && *value <= std::min(windowSize_, LargestWindowSize)) {
            granted.windowSize = static_cast<int>(*value);
        } else if (name == TransferSizeName) {
            granted.transferSize = *value;
        } else if (name == TimeoutName && *value >= 1 && *value <= LargestTimeoutSeconds) {
            // The server's own retransmission period: nothing to do here.
        } else {
            why = "it answered " + name + " " + std::to_string(*value) + ", which was not offered";
            return std::nullopt;
        }
    }
    return granted;
}

}  // namespace ostrel

namespace ostrel {

TFTP_Options::Offer TFTP_Options::Grant(std::string_view fields, const ServerAllows& allows,
                                        std::optional<std::int64_t> sizeToRead)
{
    Offer offer;
    // An option cut off by the end of the request is left out with the
    // rest of what cannot be taken.
    const auto strings = Strings(fields.substr(0, fields.rfind('\0') + 1));
    if (!strings) {
        return offer;
    }
    std::set<std::string> seen;
    // RFC 2347: options the server does not know, or whose values it cannot
    // take, are left out of the OACK and the transfer runs without them.
    for (std::size_t i = 0; i + 1 < strings->size(); i += 2) {
        const std::string name = Lowered((*strings)[i]);
        const auto value = NumberIn((*strings)[i + 1]);
        if (!value || !IsKnown(name) || !seen.insert(name).second) {
            continue;
        }
        if (name == BlockSizeName && *value >= SmallestBlockSize && *value <= LargestBlockSize) {
            offer.granted.blockSize = static_cast<int>(std::min<std::int64_t>(*value, allows.largestBlockSize));
            AppendField(offer.fields, BlockSizeName, offer.granted.blockSize);
        } else if (name == WindowSizeName && *value >= 1 && *value <= LargestWindowSize) {
            offer.granted.windowSize = static_cast<int>(std::min<std::int64_t>(*value, allows.largestWindowSize));
            AppendField(offer.fields, WindowSizeName, offer.granted.windowSize);
        } else if (name == TimeoutName && *value >= 1 && *value <= LargestTimeoutSeconds) {
            offer.timeoutSeconds = static_cast<int>(*value);
            AppendField(offer.fields, TimeoutName, *value);
        } else if (name == TransferSizeName) {
            // A read learns the file's true size, whatever it asked with; a
            // write tells the size it will send, which is echoed.
            offer.granted.transferSize = sizeToRead.value_or(*value);
            AppendField(offer.fields, TransferSizeName, *offer.granted.transferSize);
        }
    }
    return offer;
}

}  // namespace ostrel
