#include "platform/real/IdleCores.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Idle cores counted as "one idle": a spinning client keeps its own core
// busy, and the peer needs part of another.
constexpr double IdleCoreShare = 0.5;

struct CpuTicks {
    std::uint64_t idle = 0;
    std::uint64_t all = 0;
};

// The machine-wide "cpu" line: user nice system idle iowait irq softirq
// steal, in clock ticks since boot.
bool ReadCpuTicks(CpuTicks& ticks)
{
    const int fd = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::array<char, 256> line{};
    ssize_t got;
    do {
        got = ::read(fd, line.data(), line.size() - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    unsigned long long field[8] = {};
    if (std::sscanf(line.data(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1], &field[2],
                    &field[3], &field[4], &field[5], &field[6], &field[7]) != 8) {
        return false;
    }
    ticks.idle = field[3] + field[4];
    ticks.all = 0;
    for (const unsigned long long value : field) {
        ticks.all += value;
    }
    return true;
}

int OnlineCores()
{
    static const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

bool IdleCores::AnyIdle(std::int64_t nowNs)
{
    if (!asked_ || nowNs - sampledAtNs_ >= SamplePeriodNs) {
        asked_ = true;
        sampledAtNs_ = nowNs;
        Sample();
    }
    return anyIdle_;
}

void IdleCores::Sample()
{
    CpuTicks now;
    if (OnlineCores() < 2 || !ReadCpuTicks(now)) {
        anyIdle_ = false;
        return;
    }
    const std::uint64_t idle = now.idle - idleTicks_;
    const std::uint64_t all = now.all - allTicks_;
    // The first sample has nothing to compare with: no idle core yet.
    anyIdle_ = haveBaseline_ && all > 0 &&
        static_cast<double>(idle) * OnlineCores() >= IdleCoreShare * static_cast<double>(all);
    idleTicks_ = now.idle;
    allTicks_ = now.all;
    haveBaseline_ = true;
}

}  // namespace ostrel
