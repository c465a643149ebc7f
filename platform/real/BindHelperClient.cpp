#include "platform/real/BindHelperClient.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace ostrel {

namespace {

constexpr const char* ElevatorName = "pkexec";
// pkexec's own exit statuses: the user dismissed its dialog, or it did
// not authorise (or failed).
constexpr int ElevationDismissedStatus = 126;
constexpr int ElevationNotAuthorisedStatus = 127;
// The helper answers within milliseconds; one that does not is stopped.
// Through pkexec the user may take as long as they like.
constexpr int HelperAnswerMs = 10000;
constexpr int WaitForUser = -1;
constexpr const char* NullDevice = "/dev/null";

#ifdef OSTREL_INSTALL_BINDIR
constexpr const char* InstalledBinaryFolder = OSTREL_INSTALL_BINDIR;
#else
constexpr const char* InstalledBinaryFolder = "/usr/bin";
#endif

BindHelperClient::Failure FailureFor(BindAnswer answer)
{
    using Failure = BindHelperClient::Failure;
    switch (answer) {
    case BindAnswer::Bound:
        return Failure::None;
    case BindAnswer::BadRequest:
        return Failure::Refused;
    case BindAnswer::NotLocal:
        return Failure::NotThisComputer;
    case BindAnswer::NoPermission:
        return Failure::LacksCapability;
    case BindAnswer::InUse:
        return Failure::AddressInUse;
    default:
        return Failure::SystemError;
    }
}

bool IsExecutable(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path RunningProgram()
{
#ifdef __APPLE__
    std::array<char, PATH_MAX> path{};
    std::uint32_t size = path.size();
    return _NSGetExecutablePath(path.data(), &size) == 0 ? std::filesystem::path(path.data()) : std::filesystem::path();
#else
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
#endif
}

// Both ends close on exec; the helper's end is given to it as its standard
// input, which clears that.
bool MakeChannel(std::array<int, 2>& ends)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()) != 0) {
        return false;
    }
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

// The helper's answer and the socket that came with it (-1 if none); no
// answer at all when it exited, or timed out, without one.
struct Answer {
    bool received = false;
    BindAnswer code = BindAnswer::Failed;
    int socket = -1;
};

Answer ReceiveAnswer(int channel, int timeoutMs)
{
    Answer answer;
    pollfd watch{channel, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return answer;
    }
    char code = 0;
    iovec io{&code, sizeof code};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = ::recvmsg(channel, &message, 0);
    } while (got < 0 && errno == EINTR);
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); got > 0 && part != nullptr; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS &&
            part->cmsg_len == CMSG_LEN(sizeof(int))) {
            std::memcpy(&answer.socket, CMSG_DATA(part), sizeof answer.socket);
            ::fcntl(answer.socket, F_SETFD, FD_CLOEXEC);
        }
    }
    if (got == 1) {
        answer.received = true;
        answer.code = static_cast<BindAnswer>(code);
    }
    // A socket comes only with Bound, and nothing is taken that was not asked for.
    if (answer.socket >= 0 && (!answer.received || answer.code != BindAnswer::Bound)) {
        ::close(answer.socket);
        answer.socket = -1;
    }
    return answer;
}

// The child's exit status, or -1 when it did not exit normally.
int Reap(pid_t child)
{
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(child, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `argv[0]` with `channel` as its standard input and nothing else
// open, its output discarded, default signal handling; -1 when it could not
// be started.
pid_t Spawn(const std::vector<std::string>& arguments, int channel, char* const* environment)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, channel, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, NullDevice, O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, NullDevice, O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    if (::posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environment) != 0) {
        child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return child;
}

}  // namespace

BindHelperClient::BindHelperClient()
    : BindHelperClient(InstalledHelper())
{
}

BindHelperClient::BindHelperClient(std::filesystem::path helper)
    : helper_(std::move(helper))
{
}

std::filesystem::path BindHelperClient::InstalledHelper()
{
    const std::filesystem::path program = RunningProgram();
    if (!program.empty()) {
        const std::filesystem::path beside = program.parent_path() / BindHelperName;
        if (IsExecutable(beside)) {
            return beside;
        }
    }
    return std::filesystem::path(InstalledBinaryFolder) / BindHelperName;
}

BindHelperClient::Outcome BindHelperClient::Bind(const std::string& address, int port) const
{
    return Run({helper_.string(), address, std::to_string(port)}, false);
}

BindHelperClient::Outcome BindHelperClient::BindElevated(const std::string& address, int port) const
{
    const std::filesystem::path elevator = FindElevator();
    if (elevator.empty()) {
        return {-1, Failure::ElevatorMissing};
    }
    // pkexec wants the program's full path.
    const std::filesystem::path helper = std::filesystem::absolute(helper_);
    return Run({elevator.string(), helper.string(), address, std::to_string(port)}, true);
}

BindHelperClient::Outcome BindHelperClient::Run(const std::vector<std::string>& arguments, bool elevated) const
{
    if (!IsExecutable(helper_)) {
        return {-1, Failure::HelperMissing};
    }
    std::array<int, 2> ends{-1, -1};
    if (!MakeChannel(ends)) {
        return {-1, Failure::SystemError};
    }
    // The helper gets no environment; pkexec keeps what it needs of ours
    // (it finds the desktop's password dialog through the session).
    static char* noEnvironment[] = {nullptr};
    const pid_t child = Spawn(arguments, ends[1], elevated ? environ : noEnvironment);
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return {-1, elevated ? Failure::ElevatorMissing : Failure::HelperMissing};
    }
    const Answer answer = ReceiveAnswer(ends[0], elevated ? WaitForUser : HelperAnswerMs);
    ::close(ends[0]);
    if (!answer.received) {
        ::kill(child, SIGKILL);  // silent past its time; harmless once it has exited
    }
    const int status = Reap(child);
    if (answer.received) {
        return {answer.socket, answer.socket >= 0 ? Failure::None : FailureFor(answer.code)};
    }
    if (elevated && status == ElevationDismissedStatus) {
        return {-1, Failure::ElevationCancelled};
    }
    if (elevated && status == ElevationNotAuthorisedStatus) {
        return {-1, Failure::ElevationRefused};
    }
    return {-1,
            status > 0 && status <= static_cast<int>(BindAnswer::Failed) ? FailureFor(static_cast<BindAnswer>(status))
                                                                         : Failure::SystemError};
}

std::filesystem::path BindHelperClient::FindElevator()
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Only absolute folders: a relative one would depend on where this
        // program happens to run.
        const std::filesystem::path candidate = std::filesystem::path(folder) / ElevatorName;
        if (candidate.is_absolute() && IsExecutable(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace ostrel
