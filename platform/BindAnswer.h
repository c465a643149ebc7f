#pragma once
// What ostrel-bind-helper answers its one request with: one byte over the
// Unix socket it was given as its standard input, the bound socket riding
// along (SCM_RIGHTS) when it is Bound. The helper also exits with the
// same value, so that a helper that could not send it is still understood.
// The values stay clear of 126 and 127, which pkexec uses for itself.

#include <cstdint>

namespace ostrel {

enum class BindAnswer : std::uint8_t {
    Bound = 0,
    BadRequest = 1,    // not "ADDRESS PORT" with a numeric address and a port below 1024
    NotLocal = 2,      // the address is not one of this computer's
    NoPermission = 3,  // the system refused the port: the helper lacks its capability
    InUse = 4,         // another program holds the port
    Failed = 5,        // any other failure of the system
};

// The helper's program name, installed beside ostrel.
inline constexpr const char* BindHelperName = "ostrel-bind-helper";
// The only ports the helper binds: those below this one.
inline constexpr int FirstUnprivilegedPort = 1024;

}  // namespace ostrel
