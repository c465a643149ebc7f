#pragma once
// Programs run side by side as child processes, in one process group of
// their own, and waited for together under one time limit: each child's
// wall time runs from just before its fork to the return of the wait4()
// that reaped it, and its output goes to a file of its own, read back
// afterwards. Ctrl-C ends the whole group (see Interruption).

#include "support/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testsupport {

class ChildGroup {
public:
    // The children's output files go to `outputFolder`; empty: they write
    // to ours.
    explicit ChildGroup(std::filesystem::path outputFolder);
    // Children still running are killed and reaped.
    ~ChildGroup();
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

    // Starts one more child; returns its index among the results.
    std::size_t Start(const std::vector<std::string>& argv);
    // Waits until every child has ended, at most `limit` from now: then
    // the ones still running are killed and marked as timed out. Throws an
    // interrupted RunError after a stop request, once all are reaped.
    std::vector<ChildResult> WaitAll(std::chrono::seconds limit);
    // The group's id (its first child's pid), 0 before the first child.
    pid_t Group() const { return group_; }

private:
    // pids_.size() when there is none.
    std::size_t IndexOf(pid_t pid) const;
    std::size_t IndexOfRunning() const;
    void KillRunning(bool timedOut);
    void ReapAll();

    std::filesystem::path folder_;
    pid_t group_ = 0;          // 0 until the first child leads it
    std::vector<pid_t> pids_;  // -1 once reaped
    std::vector<std::filesystem::path> outputs_;
    std::vector<ChildResult> results_;
};

}  // namespace ostrel::testsupport
