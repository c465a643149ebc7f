/*
 * Checks a typed server before it is used. ServerAddress::Parse must accept it, and a host that
 * looks like an address literal must also parse as one with inet_pton. AsFileNamePart makes a
 * server's text fit to stand inside a file name.
 */
#include "cli/HostText.h"

#include "engine/ServerAddress.h"

#include <algorithm>
#include <arpa/inet.h>

namespace ostrel {

namespace {

bool LooksLikeIPv4(const std::string& host)
{
    return !host.empty() &&
        std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

bool LooksLikeIPv6(const std::string& host)
{
    return host.find(':') != std::string::npos;
}

bool Parses(int family, const std::string& host)
{
    // Sized for the larger address kind, so one buffer serves both AF_INET and AF_INET6.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(family, host.c_str(), address) == 1;
}

}  // namespace

std::string HostText::Problem(const std::string& text)
{
    const auto address = ServerAddress::Parse(text);
    if (!address)
        return "'" + text +
            "' is not a server: HOST or HOST:PORT, with a port from 1 to 65535 (IPv6 as [ADDRESS]:PORT)";
    const std::string& host = address->Host();
    // A zone ("fe80::1%eth0") is the resolver's to read.
    const bool zoned = host.find('%') != std::string::npos;
    if (LooksLikeIPv4(host) && !Parses(AF_INET, host))
        return "'" + host + "' is not an IPv4 address";
    if (LooksLikeIPv6(host) && !zoned && !Parses(AF_INET6, host))
        return "'" + host + "' is not an IPv6 address";
    return {};
}

std::string HostText::AsFileNamePart(const std::string& text)
{
    std::string part = text;
    // For example, "[fe80::1]:69" becomes "[fe80__1]_69".
    std::replace_if(
        part.begin(), part.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, '_');
    return part;
}

}  // namespace ostrel
