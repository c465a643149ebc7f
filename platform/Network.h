#pragma once
// Name lookup and random numbers, through the current backend.

#include <functional>
#include <optional>
#include <string>

namespace ostrel::Network {

// The numeric address, as text, for a host name or an address literal; empty
// when it cannot be resolved. IPv4-mapped IPv6 results read as dotted IPv4.
std::string LookupIPAddress(const std::string& host);

// The same result, without blocking on a slow resolver. When the answer is at
// hand (address literals, blank text) it is returned and `done` never runs;
// otherwise the result is std::nullopt and `done` runs once, later, on the
// event loop.
std::optional<std::string> LookupIPAddressLater(const std::string& host, std::function<void(std::string)> done);

}  // namespace ostrel::Network

namespace ostrel::Random {

// An integer from low to high inclusive.
int InRange(int low, int high);

}  // namespace ostrel::Random
