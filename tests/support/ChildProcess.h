#pragma once
// Runs one program as a child process and measures it alone: the wall time
// from just before fork to the return of wait4(), and the child's own CPU
// seconds and peak resident set from wait4()'s rusage. Its standard output
// and error go to a file, read back afterwards.
//
// Linux's ru_maxrss of a child is the largest of its resident sets before
// and after exec, so the benchmark process keeps its own memory small and
// reports the figure of an empty child as the floor of the measurement.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel::testsupport {

struct ChildResult {
    bool exited = false;  // false: killed by a signal (or the time limit)
    int exitCode = -1;
    bool timedOut = false;
    std::int64_t startNs = 0;  // CLOCK_MONOTONIC just before fork
    std::int64_t endNs = 0;    // CLOCK_MONOTONIC when wait4 returned
    double userSeconds = 0;
    double systemSeconds = 0;
    long maxRssKiB = 0;
    std::string output;  // what the child wrote to stdout and stderr

    double WallSeconds() const { return static_cast<double>(endNs - startNs) / 1e9; }
    double CpuSeconds() const { return userSeconds + systemSeconds; }
    bool Succeeded() const { return exited && exitCode == 0; }
};

class ChildProcess {
public:
    // CLOCK_MONOTONIC in nanoseconds: shared by every process on the host,
    // so a child's own timestamps compare with the parent's.
    static std::int64_t MonotonicNs();
    // This program's own file, for running it again as a child.
    static std::filesystem::path SelfProgram();

    // Runs argv[0] (a path) with the arguments; the output file is made in
    // `outputFolder`. Throws RunError when the child cannot be started.
    static ChildResult Run(const std::vector<std::string>& argv, const std::filesystem::path& outputFolder,
                           std::chrono::seconds timeLimit);

    // The steps Run is made of, for running several children side by side.
    // No process group given: the child stays in ours.
    static constexpr pid_t SameGroup = -1;
    // A new process group that the child leads.
    static constexpr pid_t NewGroup = 0;
    // Starts argv[0] with its output to `outputFile` (empty: ours), in
    // process group `group`. Throws RunError when the child cannot be
    // started.
    static pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& outputFile,
                       pid_t group = SameGroup);
    // After `limit`, a blocking wait returns with EINTR and
    // TimeLimitReached() is true.
    static void ArmTimeLimit(std::chrono::seconds limit);
    static bool TimeLimitReached();
    static void DisarmTimeLimit();
    // How the child ended, from wait4(), and what it wrote (the output file
    // is read and removed).
    static void Finish(ChildResult& result, int status, const rusage& usage, const std::filesystem::path& outputFile);
};

}  // namespace ostrel::testsupport
