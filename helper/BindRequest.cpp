#include "helper/BindRequest.h"

#include "platform/BindAnswer.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace ostrel {

namespace {
// The helper's name, the address, the port.
constexpr int RequestWords = 3;
// "1023" at most: a longer text is refused before it is read.
constexpr std::size_t LongestPortText = 4;
constexpr int DecimalBase = 10;
}  // namespace

std::optional<BindRequest> BindRequest::Parse(int argc, const char* const* argv)
{
    if (argc != RequestWords || argv == nullptr || argv[1] == nullptr || argv[2] == nullptr) {
        return std::nullopt;
    }
    const std::optional<int> port = ParsePort(argv[2]);
    if (!port) {
        return std::nullopt;
    }
    BindRequest request;
    if (!request.ParseAddress(argv[1], *port)) {
        return std::nullopt;
    }
    request.port_ = *port;
    return request;
}

std::optional<int> BindRequest::ParsePort(std::string_view text)
{
    // Digits only, without a sign, spaces or a leading zero.
    if (text.empty() || text.size() > LongestPortText || text.front() == '0') {
        return std::nullopt;
    }
    int port = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        port = port * DecimalBase + (digit - '0');
    }
    if (port >= FirstUnprivilegedPort) {
        return std::nullopt;
    }
    return port;
}

bool BindRequest::ParseAddress(std::string_view text, int port)
{
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) {
        return false;
    }
    const std::string address(text);  // NUL-terminated for inet_pton
    // inet_pton takes only the full dotted quad for IPv4, and no scope or
    // name for IPv6.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address_);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        return true;
    }
    address_ = {};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address_);
    if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        return true;
    }
    address_ = {};
    return false;
}

socklen_t BindRequest::AddressLength() const
{
    return Family() == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

bool BindRequest::IsUnspecified() const
{
    if (Family() == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address_);
        return IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr);
    }
    return reinterpret_cast<const sockaddr_in*>(&address_)->sin_addr.s_addr == htonl(INADDR_ANY);
}

}  // namespace ostrel
