#pragma once
// Which clients the server answers: everyone while the list is empty,
// otherwise only addresses in one of its networks ("192.168.1.0/24",
// "2001:db8::/32", or a single address). IPv4 clients of a dual-stack
// socket arrive as dotted IPv4 and match IPv4 networks.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class ClientRules {
public:
    // Adds a network; false (and nothing added) when the text is not one.
    bool Allow(std::string_view network);
    bool AllowsEveryone() const { return networks_.empty(); }
    bool Allows(std::string_view address) const;

private:
    static constexpr int AddressBits = 128;
    // IPv4 addresses are kept as IPv4-mapped IPv6: 96 bits before them.
    static constexpr int MappedPrefixBits = 96;
    using Bytes = std::array<std::uint8_t, AddressBits / 8>;
    struct Network {
        Bytes address{};
        int prefixBits = AddressBits;
    };
    // The address as 16 bytes (IPv4 mapped), and whether it was IPv4.
    static std::optional<Bytes> Parse(std::string_view text, bool& ipv4);
    static bool Contains(const Network& network, const Bytes& address);

    std::vector<Network> networks_;
};

}  // namespace ostrel
