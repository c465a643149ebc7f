/*
 * Starts, times and collects child processes. Start forks and execs a program, optionally into a
 * process group, with its stdout and stderr sent to a file. ArmTimeLimit installs a SIGALRM
 * handler that only sets a flag, so a blocking wait4 returns with EINTR and the caller checks
 * TimeLimitReached. Finish turns the wait status and rusage into a ChildResult, then reads back
 * and removes the output file. Run chains these steps for a single child and registers it with
 * Interruption while it runs.
 */
#include "support/ChildProcess.h"

#include "support/Interruption.h"
#include "support/RunError.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

namespace ostrel::testsupport {

namespace {

constexpr const char* OutputName = "child-output.txt";
constexpr int ExecFailedExit = 127;
constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr double MicrosecondsPerSecond = 1e6;

// Written only by the SIGALRM handler; volatile sig_atomic_t makes that write visible to the code
// polling it after EINTR.
volatile std::sig_atomic_t gAlarmRang = 0;

extern "C" void OnAlarm(int)
{
    gAlarmRang = 1;
}

// For example, 1 s and 250000 µs give 1.25 seconds.
double Seconds(const timeval& value)
{
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / MicrosecondsPerSecond;
}

std::string ReadWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::int64_t ChildProcess::MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 3 s and 5 ns give 3000000005.
    return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

std::filesystem::path ChildProcess::SelfProgram()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the returned length bounds the string; a length of 0
    // or an error throws.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        throw RunError("cannot find the program's own file");
    }
    return std::string(path, static_cast<std::size_t>(length));
}

pid_t ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& outputFile, pid_t group)
{
    const bool ownOutput = !outputFile.empty();
    // O_CLOEXEC keeps this descriptor out of other programs started later; the child's dup2 copies
    // do not carry the flag, so they survive execv.
    const int outputFd = ownOutput ? ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (ownOutput && outputFd < 0) {
        throw RunError("cannot create " + outputFile.string());
    }
    // Everything the child needs is prepared before fork: after it, the
    // child only redirects and execs.
    std::vector<std::string> args = argv;
    // execv needs a null-terminated array of mutable char pointers; they point into the copy args,
    // which outlives the fork.
    std::vector<char*> pointers;
    for (auto& arg : args) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    // Built before fork, so the child needs only write if execv fails.
    const std::string execFailed = "cannot run " + argv[0] + "\n";

    const pid_t pid = ::fork();
    if (pid < 0) {
        if (ownOutput) {
            ::close(outputFd);
        }
        throw RunError("fork failed");
    }
    if (pid == 0) {
        // Setting the group in the child too means it is in place before execv; group 0 makes the
        // child lead a group whose id is its own pid.
        if (group != SameGroup) {
            ::setpgid(0, group);
        }
        if (ownOutput) {
            ::dup2(outputFd, STDOUT_FILENO);
            ::dup2(outputFd, STDERR_FILENO);
        }
        ::execv(pointers[0], pointers.data());
        // Reached only when execv failed; exit code 127 is what the ChildResult then shows, and
        // _exit skips the parent's exit handlers in this copy.
        const ssize_t ignored = ::write(STDERR_FILENO, execFailed.data(), execFailed.size());
        (void)ignored;
        ::_exit(ExecFailedExit);
    }
    // The parent closes its copy; the child keeps the descriptors it duplicated.
    if (ownOutput) {
        ::close(outputFd);
    }
    if (group != SameGroup) {
        // Also from this side, so that the group exists before anyone
        // signals it, whichever process runs first.
        ::setpgid(pid, group == 0 ? pid : group);
    }
    return pid;
}

void ChildProcess::ArmTimeLimit(std::chrono::seconds limit)
{
    struct sigaction action { };
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a wait4 interrupted by the alarm fails with EINTR instead of resuming.
    action.sa_flags = 0;
    ::sigaction(SIGALRM, &action, nullptr);
    // The flag is cleared before arming, so an alarm from an earlier run does not count; a limit
    // of 0 seconds sets no alarm at all.
    gAlarmRang = 0;
    ::alarm(static_cast<unsigned>(limit.count()));
}

bool ChildProcess::TimeLimitReached()
{
    return gAlarmRang != 0;
}

void ChildProcess::DisarmTimeLimit()
{
    ::alarm(0);
}

void ChildProcess::Finish(ChildResult& result, int status, const rusage& usage, const std::filesystem::path& outputFile)
{
    result.exited = WIFEXITED(status);
    // A child killed by a signal, the time limit's SIGKILL included, keeps exitCode -1.
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.userSeconds = Seconds(usage.ru_utime);
    result.systemSeconds = Seconds(usage.ru_stime);
    // On Linux, ru_maxrss is given in kibibytes.
    result.maxRssKiB = usage.ru_maxrss;
    if (!outputFile.empty()) {
        result.output = ReadWhole(outputFile);
        std::filesystem::remove(outputFile);
    }
}

ChildResult ChildProcess::Run(const std::vector<std::string>& argv, const std::filesystem::path& outputFolder,
                              std::chrono::seconds timeLimit)
{
    const std::filesystem::path outputPath = outputFolder / OutputName;
    ChildResult result;
    result.startNs = MonotonicNs();
    const pid_t pid = Start(argv, outputPath);
    // Lets Interruption know which child is running until it is reaped.
    Interruption::SetCurrentChild(pid);
    ArmTimeLimit(timeLimit);

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            break;
        }
        // After the kill, the loop calls wait4 again, which then reaps the killed child.
        if (TimeLimitReached()) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
        }
    }
    result.endNs = MonotonicNs();
    DisarmTimeLimit();
    Interruption::SetCurrentChild(-1);
    Finish(result, status, usage, outputPath);
    // A stop request is thrown only after the child was reaped and its output read.
    Interruption::ThrowIfRequested();
    return result;
}

}  // namespace ostrel::testsupport
