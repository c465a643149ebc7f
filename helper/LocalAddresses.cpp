/*
 * Decides whether an address may be bound because this computer has it. The unspecified IPv4 and
 * IPv6 addresses pass at once, families other than these two fail, and any other address is looked
 * for in the system's interface list through SameHost, which compares addresses only, so the port
 * never matters.
 */
#include "helper/LocalAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

namespace ostrel {

bool LocalAddresses::Includes(const sockaddr* address)
{
    if (address->sa_family == AF_INET6) {
        if (IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)) {
            return true;
        }
    } else if (address->sa_family == AF_INET) {
        if (reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_ANY)) {
            return true;
        }
    } else {
        return false;
    }
    ifaddrs* interfaces = nullptr;
    // When the interface list cannot be read, the address counts as not local and nothing is
    // bound.
    if (::getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool found = false;
    // Stops at the first interface that matches; entries without an address are skipped rather
    // than compared.
    for (const ifaddrs* each = interfaces; each != nullptr && !found; each = each->ifa_next) {
        found = each->ifa_addr != nullptr && SameHost(each->ifa_addr, address);
    }
    ::freeifaddrs(interfaces);
    return found;
}

bool LocalAddresses::SameHost(const sockaddr* a, const sockaddr* b)
{
    if (a->sa_family != b->sa_family) {
        return false;
    }
    if (a->sa_family == AF_INET) {
        return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
            reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
    }
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
}

}  // namespace ostrel
