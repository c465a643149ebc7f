/*
 * Runs several children at once in one process group of their own. Start forks each child: the
 * first leads a new group, and each later one joins it. The group is registered with Interruption.
 * WaitAll reaps group members with wait4 on the negated group id until none is left, and kills the
 * rest once the alarm armed through ChildProcess rings. pids_, outputs_ and results_ are parallel
 * vectors indexed by start order, and a reaped entry is set to Reaped, so the destructor kills and
 * reaps only what is still running.
 */
#include "support/ChildGroup.h"

#include "support/Interruption.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace ostrel::testsupport {

namespace {
// Stored in pids_ for a child already reaped; a real child's pid is never negative.
constexpr pid_t Reaped = -1;
}

ChildGroup::ChildGroup(std::filesystem::path outputFolder)
    : folder_(std::move(outputFolder))
{
}

ChildGroup::~ChildGroup()
{
    KillRunning(false);
    ReapAll();
    Interruption::SetClientGroup(-1);
}

std::size_t ChildGroup::Start(const std::vector<std::string>& argv)
{
    const std::size_t index = pids_.size();
    // With an empty folder the path stays empty, which ChildProcess::Start reads as writing to our
    // output; otherwise the third child, index 2, writes to child-2-output.txt.
    outputs_.push_back(folder_.empty() ? folder_ : folder_ / ("child-" + std::to_string(index) + "-output.txt"));
    results_.emplace_back();
    results_.back().startNs = ChildProcess::MonotonicNs();
    // group_ is still 0 for the first child, which equals ChildProcess::NewGroup, so that child
    // leads a new group; each later child is passed the leader's pid and joins it.
    const pid_t pid = ChildProcess::Start(argv, outputs_.back(), group_);
    if (group_ == 0) {
        group_ = pid;
        Interruption::SetClientGroup(group_);
    }
    pids_.push_back(pid);
    return index;
}

std::vector<ChildResult> ChildGroup::WaitAll(std::chrono::seconds limit)
{
    ChildProcess::ArmTimeLimit(limit);
    bool limitSeen = false;
    // Loops until IndexOfRunning finds no entry left unreaped; a negative first argument to wait4
    // reaps any child of that process group.
    while (IndexOfRunning() != pids_.size()) {
        int status = 0;
        rusage usage{};
        const pid_t pid = ::wait4(-group_, &status, 0, &usage);
        if (pid < 0) {
            if (errno != EINTR) {
                break;
            }
            // The alarm makes wait4 fail with EINTR; limitSeen makes the kill and the timed-out
            // marking happen once, after which the loop keeps reaping the killed children.
            if (ChildProcess::TimeLimitReached() && !limitSeen) {
                limitSeen = true;
                KillRunning(true);
            }
            continue;
        }
        const std::size_t index = IndexOf(pid);
        // A pid the group does not know is ignored.
        if (index == pids_.size()) {
            continue;
        }
        ChildResult& result = results_[index];
        result.endNs = ChildProcess::MonotonicNs();
        ChildProcess::Finish(result, status, usage, outputs_[index]);
        pids_[index] = Reaped;
    }
    ChildProcess::DisarmTimeLimit();
    // The group is unregistered before a stop request is turned into a throw, and only after every
    // child was reaped or the wait failed.
    Interruption::SetClientGroup(-1);
    Interruption::ThrowIfRequested();
    return results_;
}

std::size_t ChildGroup::IndexOfRunning() const
{
    for (std::size_t i = 0; i < pids_.size(); ++i) {
        if (pids_[i] != Reaped) {
            return i;
        }
    }
    return pids_.size();
}

std::size_t ChildGroup::IndexOf(pid_t pid) const
{
    for (std::size_t i = 0; i < pids_.size(); ++i) {
        if (pids_[i] == pid) {
            return i;
        }
    }
    return pids_.size();
}

void ChildGroup::KillRunning(bool timedOut)
{
    for (std::size_t i = 0; i < pids_.size(); ++i) {
        if (pids_[i] != Reaped) {
            results_[i].timedOut = timedOut;
            ::kill(pids_[i], SIGKILL);
        }
    }
}

void ChildGroup::ReapAll()
{
    for (pid_t& pid : pids_) {
        if (pid == Reaped) {
            continue;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        pid = Reaped;
    }
}

}  // namespace ostrel::testsupport
