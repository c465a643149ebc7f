#pragma once
// Every core kept busy for the whole of a run: one child process per core
// that only spins, in a process group of their own. They are started and
// stopped (killed and reaped, each by its pid) by this object, and ended
// from the signal handler on Ctrl-C (see Interruption).

#include "support/ChildGroup.h"

#include <memory>

namespace ostrel::bench {

class CpuLoad {
public:
    // One spinner per core when `busy`, none otherwise.
    explicit CpuLoad(bool busy);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

    int Processes() const { return processes_; }

private:
    int processes_;
    std::unique_ptr<testsupport::ChildGroup> spinners_;
};

}  // namespace ostrel::bench
