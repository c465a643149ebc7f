#pragma once
// Whether this machine has had a core to spare lately for this process to
// spin on: the idle time the kernel counts in /proc/stat plus the process's
// own CPU time (its own use, spinning included, is no one else's). Spinning
// for an answer only pays while the peer can run on a core of its own; on a
// busy machine the spin takes the very time the peer needs to answer. The
// file is read at most once per sample period, so asking costs a clock
// comparison.

#include <cstdint>

namespace ostrel {

class IdleCores {
public:
    // Long enough to average over many scheduler ticks, short enough to
    // notice a build starting within a fraction of a second.
    static constexpr std::int64_t SamplePeriodNs = 100'000'000;

    // True when idle time and this process's own time came to at least
    // three quarters of a core over the last sample period; false on a
    // single core and where /proc/stat cannot be read.
    bool SpareCore(std::int64_t nowNs);

private:
    void Sample(std::int64_t nowNs);

    bool asked_ = false;
    std::int64_t sampledAtNs_ = 0;
    bool haveBaseline_ = false;
    std::uint64_t idleTicks_ = 0;
    std::uint64_t allTicks_ = 0;
    std::int64_t ownNs_ = 0;
    bool spareCore_ = false;
};

}  // namespace ostrel
