#pragma once
// A server as typed on the command line or in a --hosts-from file (HOST or
// HOST:PORT, IPv6 in brackets when a port follows), checked before anything
// is sent or looked up.

#include <string>

namespace ostrel {

class HostText {
public:
    // Why `text` cannot name a server; empty when it can. Text that can
    // only have been meant as an address literal (digits and dots, or
    // several colons) must be a valid one: it is never handed to the
    // resolver, where it would become a name to ask a DNS server about.
    static std::string Problem(const std::string& text);
    // `text` fit for a file's name: what a folder separator or a colon
    // would break becomes '_'.
    static std::string AsFileNamePart(const std::string& text);
};

}  // namespace ostrel
