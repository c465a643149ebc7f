#include "platform/real/IdleCores.h"

#include "platform/real/ClockNs.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Cores to spare, counting this process's own use as spare: a spinning
// client keeps its own core busy (so its own time is no one else's), and
// the peer needs part of another. With every core shared with other work,
// the process gets well under this however much it spins.
constexpr double SpareCoreShare = 0.75;

struct CpuTicks {
    std::uint64_t idle = 0;
    std::uint64_t all = 0;
};

// The start of a small file of the kernel's, as a C string.
bool ReadStart(const char* path, std::array<char, 256>& text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ssize_t got;
    do {
        got = ::read(fd, text.data(), text.size() - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    text[static_cast<std::size_t>(got)] = '\0';
    return true;
}

// The machine-wide "cpu" line: user nice system idle iowait irq softirq
// steal, in clock ticks since boot.
bool ReadCpuTicks(CpuTicks& ticks)
{
    std::array<char, 256> line{};
    if (!ReadStart("/proc/stat", line)) {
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

// Threads running or ready to run right now, this one included; -1 when
// unknown.
int RunnableNow()
{
    std::array<char, 256> line{};
    int runnable = -1;
    if (!ReadStart("/proc/loadavg", line) || std::sscanf(line.data(), "%*f %*f %*f %d/", &runnable) != 1) {
        return -1;
    }
    return runnable;
}

int OnlineCores()
{
    static const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

bool IdleCores::SpareCore(std::int64_t nowNs)
{
    if (!asked_ || nowNs - sampledAtNs_ >= SamplePeriodNs) {
        asked_ = true;
        Sample(nowNs);
    }
    return spareCore_;
}

void IdleCores::Sample(std::int64_t nowNs)
{
    CpuTicks now;
    const std::int64_t ownNs = ClockNs(CLOCK_PROCESS_CPUTIME_ID);
    const bool read = OnlineCores() >= 2 && ReadCpuTicks(now);
    if (!read) {
        spareCore_ = false;
    } else if (!haveBaseline_) {
        // The first sample has nothing to compare with: until the next, a
        // snapshot says whether every thread ready to run (this one,
        // perhaps the peer) has a core of its own.
        const int runnable = RunnableNow();
        spareCore_ = runnable > 0 && runnable <= OnlineCores();
    } else if (now.all <= allTicks_ || nowNs <= sampledAtNs_) {
        spareCore_ = false;  // no time has passed to judge by
    } else {
        const auto idleCores =
            static_cast<double>(now.idle - idleTicks_) * OnlineCores() / static_cast<double>(now.all - allTicks_);
        const auto ownCores = static_cast<double>(ownNs - ownNs_) / static_cast<double>(nowNs - sampledAtNs_);
        spareCore_ = idleCores + ownCores >= SpareCoreShare;
    }
    haveBaseline_ = read;
    sampledAtNs_ = nowNs;
    idleTicks_ = now.idle;
    allTicks_ = now.all;
    ownNs_ = ownNs;
}

}  // namespace ostrel
