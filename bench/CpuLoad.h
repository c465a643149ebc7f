#pragma once
// Every core kept busy for the whole of a run: one child process per core
// that only spins, in a process group of their own. They are started and
// stopped (killed and reaped, each by its pid) by this object, and ended
// from the signal handler on Ctrl-C (see Interruption); should this program
// die, the kernel ends them too.

#include <sys/types.h>

#include <vector>

namespace ostrel::bench {

class CpuLoad {
public:
    explicit CpuLoad(int processes);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    static int Cores();
    int Processes() const { return static_cast<int>(pids_.size()); }

private:
    void Stop();
    [[noreturn]] static void Spin(pid_t group, pid_t parent);

    std::vector<pid_t> pids_;
};

}  // namespace ostrel::bench
