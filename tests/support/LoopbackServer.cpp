/*
 * Starts a server program on a loopback UDP port and stops it through its process group. The
 * constructor picks a port, either the fixed one from Settings or a momentarily free one. It
 * builds the command line from the subclass's CommandLine plus the extra arguments, launches it in
 * a new group and polls the kernel's UDP table until the port shows up. On failure it stops the
 * server and retries, up to five attempts. The groupChanged callback follows the group id from
 * launch to stop.
 */
#include "support/LoopbackServer.h"

#include "support/ChildProcess.h"
#include "support/RunError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel::testsupport {

namespace {

constexpr int LaunchAttempts = 5;
constexpr auto StartDeadline = std::chrono::seconds(10);
constexpr auto PollInterval = std::chrono::milliseconds(5);

// Any colon marks an IPv6 literal such as "::1"; dotted IPv4 text never has one.
bool IsIPv6(const std::string& address)
{
    return address.find(':') != std::string::npos;
}

// A UDP socket bound to address:port (0: any port); -1 on failure.
int BoundSocket(const std::string& address, int port)
{
    const int family = IsIPv6(address) ? AF_INET6 : AF_INET;
    const int fd = ::socket(family, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    int result = -1;
    if (family == AF_INET6) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, address.c_str(), &sa.sin6_addr);
        result = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } else {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        result = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string LoopbackServer::WithPort(const std::string& address, int port)
{
    return (IsIPv6(address) ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

bool LoopbackServer::HasIPv6Loopback()
{
    const int fd = BoundSocket("::1", 0);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

int LoopbackServer::FreePort(const std::string& address)
{
    // Binding port 0 and reading the port back gives one the kernel thinks free. Closing the
    // socket frees it again, so another process may take it before the server binds; the
    // constructor's retries cover that.
    const int fd = BoundSocket(address, 0);
    if (fd < 0) {
        throw std::runtime_error("cannot bind a UDP socket on " + address);
    }
    sockaddr_storage sa{};
    socklen_t length = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    ::close(fd);
    return sa.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_port)
                                    : ntohs(reinterpret_cast<sockaddr_in*>(&sa)->sin_port);
}

LoopbackServer::LoopbackServer(Settings settings, const std::string& defaultBinary, const std::string& package,
                               const CommandLine& commandLine)
    : settings_(std::move(settings))
{
    if (settings_.binary.empty()) {
        settings_.binary = defaultBinary;
    }
    // With no default program, an empty binary fails this check, so the error carries the package
    // text as the remedy.
    if (::access(settings_.binary.c_str(), X_OK) != 0) {
        throw std::runtime_error(settings_.binary + " is missing: " + package);
    }
    if (settings_.root.empty()) {
        ownedRoot_.emplace();
        // The server runs as root inside the folder; let it write there.
        ::chmod(ownedRoot_->Path().c_str(), 0777);
        root_ = ownedRoot_->Path();
    } else {
        root_ = settings_.root;
    }
    // Another process may take the free port before the server binds it:
    // then the server exits and another port is tried.
    for (int attempt = 0; attempt < LaunchAttempts && !Abandoned(); ++attempt) {
        // With a fixed Settings::port, every attempt tries the same port; otherwise each attempt
        // asks for a fresh free one.
        const int port = PortToTry();
        std::vector<std::string> args = {settings_.binary};
        const std::vector<std::string> usual = commandLine(*this, port);
        args.insert(args.end(), usual.begin(), usual.end());
        args.insert(args.end(), settings_.extraArguments.begin(), settings_.extraArguments.end());
        if (Launch(args) && WaitUntilListening(port)) {
            port_ = port;
            return;
        }
        // Ends a server that never showed its port before the next try; it does nothing when the
        // server already exited and was reaped.
        Stop();
    }
    throw std::runtime_error(settings_.binary + (Abandoned() ? " start abandoned on " : " did not start on ") +
                             settings_.address);
}

int LoopbackServer::PortToTry() const
{
    return settings_.port > 0 ? settings_.port : FreePort(settings_.address);
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

std::string LoopbackServer::ClientAddress() const
{
    return WithPort(settings_.address, port_);
}

bool LoopbackServer::Abandoned() const
{
    return settings_.abandon && settings_.abandon();
}

bool LoopbackServer::Launch(const std::vector<std::string>& args)
{
    try {
        // By default its output stays ours: a test's log shows the server's.
        pid_ = ChildProcess::Start(args, settings_.output, ChildProcess::NewGroup);
    } catch (const RunError&) {
        pid_ = -1;
        return false;
    }
    // The new child's pid is also its process group's id, so it is handed to groupChanged.
    SetGroup(pid_);
    return true;
}

bool LoopbackServer::WaitUntilListening(int port)
{
    // Polls every 5 ms for up to 10 s. It gives false on timeout, on abandon or when the server
    // exits; a timed-out server is still running, and the constructor's Stop ends it.
    const auto deadline = std::chrono::steady_clock::now() + StartDeadline;
    while (std::chrono::steady_clock::now() < deadline && !Abandoned()) {
        if (IsListening(port)) {
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // it exited: the port was taken, most likely
            SetGroup(-1);
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return false;
}

bool LoopbackServer::IsListening(int port) const
{
    // The kernel's socket table shows the bound port without disturbing it.
    std::ifstream table(IsIPv6(settings_.address) ? "/proc/net/udp6" : "/proc/net/udp");
    std::string line;
    std::getline(table, line);  // column titles
    // Port 8080 gives ":1F90", which is how the local_address column ends for it. The buffer holds
    // the colon, four digits and the terminator.
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        fields >> slot >> local;
        // Only the port is compared, so a socket on any local address with that port counts as
        // listening.
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) {
            return true;
        }
    }
    return false;
}

void LoopbackServer::SetGroup(pid_t group)
{
    if (settings_.groupChanged) {
        settings_.groupChanged(group);
    }
}

void LoopbackServer::Stop()
{
    // Because pid_ is reset below, the destructor, a failed attempt and a repeated call signal and
    // reap the group at most once.
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGTERM);
    int status = 0;
    // A signal handler installed without SA_RESTART may cut the wait short.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
    pid_ = -1;
    SetGroup(-1);
}

}  // namespace ostrel::testsupport
