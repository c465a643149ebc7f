#pragma once
// The host's resolver, as both real backends use it: an address literal is
// taken as it is, a name is asked of getaddrinfo (which may block).

#include <string>

namespace ostrel {

class HostLookup {
public:
    // Numeric address text for a host name or literal; empty when unresolved.
    static std::string LookUp(const std::string& host);
};

}  // namespace ostrel
