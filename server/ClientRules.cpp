/*
 * Keeps a list of allowed networks as 16-byte addresses with prefix lengths, and tests clients
 * against it. Allow parses "address[/bits]" and appends it. Allows parses a client's text the same
 * way and checks each network with Contains. Parse stores IPv4 as IPv4-mapped IPv6
 * (::ffff:a.b.c.d), so IPv4 networks and IPv4 clients, dotted or mapped, compare in one 128-bit
 * space.
 */
#include "server/ClientRules.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>

namespace ostrel {

namespace {
// Room for the longest IPv6 text and its terminating zero.
constexpr std::size_t LongestAddressText = INET6_ADDRSTRLEN;
constexpr int MappedMarkerFirst = 10;  // bytes 10 and 11 of a mapped address are 0xFF
constexpr std::uint8_t MappedMarker = 0xFF;
constexpr int BitsPerByte = 8;
}  // namespace

bool ClientRules::Allow(std::string_view network)
{
    const std::size_t slash = network.find('/');
    bool ipv4 = false;
    const std::optional<Bytes> address = Parse(network.substr(0, slash), ipv4);
    if (!address) {
        return false;
    }
    // Without a slash the prefix is all 128 bits: a single address.
    Network entry{*address, AddressBits};
    if (slash != std::string_view::npos) {
        const std::string_view digits = network.substr(slash + 1);
        int bits = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        const int most = ipv4 ? AddressBits - MappedPrefixBits : AddressBits;
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || bits < 0 || bits > most) {
            return false;
        }
        entry.prefixBits = ipv4 ? bits + MappedPrefixBits : bits;
    }
    networks_.push_back(entry);
    return true;
}

bool ClientRules::Allows(std::string_view address) const
{
    if (networks_.empty()) {
        return true;
    }
    // A scoped address's zone ("%eth0") names the interface, not the client.
    bool ipv4 = false;
    // Without '%', find returns npos and substr keeps the whole text.
    const std::optional<Bytes> client = Parse(address.substr(0, address.find('%')), ipv4);
    if (!client) {
        return false;
    }
    for (const Network& network : networks_) {
        if (Contains(network, *client)) {
            return true;
        }
    }
    return false;
}

std::optional<ClientRules::Bytes> ClientRules::Parse(std::string_view text, bool& ipv4)
{
    // The text needs room for a terminating zero in literal, so a size equal to the buffer is
    // refused too.
    if (text.empty() || text.size() >= LongestAddressText) {
        return std::nullopt;
    }
    char literal[LongestAddressText] = {};
    text.copy(literal, text.size());
    if (std::strlen(literal) != text.size()) {
        return std::nullopt;  // an embedded zero byte
    }
    Bytes bytes{};
    in_addr v4{};
    if (::inet_pton(AF_INET, literal, &v4) == 1) {
        ipv4 = true;
        bytes[MappedMarkerFirst] = MappedMarker;
        bytes[MappedMarkerFirst + 1] = MappedMarker;
        // 96 / 8 = 12: the four IPv4 bytes go into bytes 12 to 15, after the two 0xFF marker bytes
        // at 10 and 11.
        std::memcpy(bytes.data() + MappedPrefixBits / BitsPerByte, &v4, sizeof v4);
        return bytes;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, literal, &v6) == 1) {
        ipv4 = false;
        std::memcpy(bytes.data(), &v6, sizeof v6);
        return bytes;
    }
    return std::nullopt;
}

bool ClientRules::Contains(const Network& network, const Bytes& address)
{
    // Host bits of a stored network are never cleared; only the first prefixBits bits are
    // compared. For example, prefix 20 gives wholeBytes 2 and restBits 4, and byte 2 is compared
    // under mask 0xF0. Prefix 128 gives wholeBytes 16 and returns before any byte past the end is
    // indexed.
    const int wholeBytes = network.prefixBits / BitsPerByte;
    if (std::memcmp(network.address.data(), address.data(), static_cast<std::size_t>(wholeBytes)) != 0) {
        return false;
    }
    const int restBits = network.prefixBits % BitsPerByte;
    if (restBits == 0) {
        return true;
    }
    const auto mask = static_cast<std::uint8_t>(0xFF << (BitsPerByte - restBits));
    return (network.address[wholeBytes] & mask) == (address[wholeBytes] & mask);
}

}  // namespace ostrel
