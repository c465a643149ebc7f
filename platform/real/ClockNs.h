#pragma once
// Nanoseconds on one of the system's clocks (CLOCK_MONOTONIC for time that
// passes, CLOCK_PROCESS_CPUTIME_ID for this process's CPU time), read
// without the overhead of a clock object: the socket's spin asks per
// datagram.

#include <cstdint>
#include <time.h>

namespace ostrel {

inline std::int64_t ClockNs(clockid_t clock)
{
    constexpr std::int64_t NsPerSecond = 1'000'000'000;
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

}  // namespace ostrel
