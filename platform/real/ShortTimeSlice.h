#pragma once
// Asks the scheduler to run the calling thread in short slices, or in the
// default ones again. A lock-step transfer works in bursts of a few
// microseconds and then waits for its peer. When every core is busy, the
// thread the answer wakes otherwise waits for a CPU-bound process to use up
// its slice (milliseconds), once per block. Linux's scheduler (EEVDF, 6.12
// and later) gives a thread that asks for a shorter slice an earlier
// deadline, so that its wake-up runs at once; its share of the CPU stays the
// same. A thread taking in a window of blocks works longer per wake-up than
// a short slice lasts: cut off in the middle, it answers the window's last
// block a spinning process's slice late (a busy windowed receive ran at 52
// MB/s with the short slice, 80 without), so it goes back to the default
// slice while it does. The thread's policy and nice value are kept; threads
// and processes it starts get the default slice. Where the system has no
// such request, or refuses it (a real-time policy, a slice as short
// already), nothing changes.

#include <cstdint>

namespace ostrel {

class ShortTimeSlice {
public:
    // The shortest slice the kernel grants.
    static constexpr std::uint64_t SliceNs = 100'000;

    // Short slices for the calling thread, or the default ones; a call that
    // changes nothing costs no system call.
    static void ForThisThread(bool shortSlice);
};

}  // namespace ostrel
