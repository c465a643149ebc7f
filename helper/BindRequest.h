#pragma once
// The helper's one request, read strictly from its command line: exactly
// a numeric IPv4 or IPv6 address (no name, no scope, no shorthand such as
// 127.1) and a port from 1 to 1023 in plain decimal digits. Anything else,
// extra words included, is refused before the system is asked anything.

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string_view>

namespace ostrel {

class BindRequest {
public:
    static std::optional<BindRequest> Parse(int argc, const char* const* argv);

    int Family() const { return address_.ss_family; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t AddressLength() const;
    int Port() const { return port_; }
    // 0.0.0.0 or ::: every address of the computer.
    bool IsUnspecified() const;

private:
    static std::optional<int> ParsePort(std::string_view text);
    bool ParseAddress(std::string_view text, int port);

    sockaddr_storage address_{};
    int port_ = 0;
};

}  // namespace ostrel
