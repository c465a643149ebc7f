#pragma once
// Whether an address is one of this computer's, as its interfaces have
// them now (getifaddrs): the helper binds nothing else.

#include <sys/socket.h>

namespace ostrel {

class LocalAddresses {
public:
    // True for an address some interface has (IPv6 compared by its 16
    // bytes, whatever the interface's scope) and for the unspecified ones.
    static bool Includes(const sockaddr* address);

private:
    static bool SameHost(const sockaddr* a, const sockaddr* b);
};

}  // namespace ostrel
