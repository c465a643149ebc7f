#include "platform/real/HostLookup.h"

#include "platform/AddressText.h"

#include <netdb.h>
#include <sys/socket.h>

namespace ostrel {

namespace {

// The first IPv4 result of the host's resolver, else its first IPv6 one:
// most devices that take files over TFTP speak only IPv4.
std::string ResolveName(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    const addrinfo* chosen = nullptr;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            chosen = entry;
            break;
        }
        if (entry->ai_family == AF_INET6 && chosen == nullptr) {
            chosen = entry;
        }
    }
    std::string text = chosen != nullptr ? AddressText::Format(chosen->ai_addr) : std::string();
    ::freeaddrinfo(found);
    return text;
}

}  // namespace

std::string HostLookup::LookUp(const std::string& host)
{
    const std::string literal = AddressText::Canonical(host);
    if (!literal.empty()) {
        return literal;
    }
    if (host.empty() || host.find('\0') != std::string::npos) {
        return {};
    }
    return ResolveName(host);
}

}  // namespace ostrel
