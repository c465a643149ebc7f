// The port-69 helper run by its client, for real, on 127.0.0.1 only: a
// missing helper, a refused request, a helper without its capability, and,
// where this test can give it the capability (as root, with setcap, on a
// file system that keeps it), a helper that binds a port below 1024 for an
// unprivileged user and hands the socket back; also when the port is taken.

#include "platform/real/BindHelperClient.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Failure = BindHelperClient::Failure;
using testsupport::TempDir;

constexpr const char* Loopback = "127.0.0.1";
// Only a failing test waits this long for its own datagram.
constexpr int EchoWaitMs = 10000;
// Where a free privileged port is looked for.
constexpr int HighestTriedPort = 1020;
constexpr int LowestTriedPort = 900;

// What the client said, as seen by whoever ran it.
struct Seen {
    Failure failure = Failure::SystemError;
    int boundPort = 0;    // of the socket received, on 127.0.0.1
    bool echoed = false;  // a datagram sent to it arrived through it
};

int LocalPortOf(int fd, bool& loopback)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 || bound.sin_family != AF_INET) {
        return 0;
    }
    loopback = bound.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    return ntohs(bound.sin_port);
}

// Sends a datagram to the received socket from another and reads it back
// from the received one.
bool Echoes(int received, int port)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char text[] = "ping";
    ::sendto(sender, text, sizeof text, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(sender);
    pollfd watch{received, POLLIN, 0};
    char back[sizeof text]{};
    return ::poll(&watch, 1, EchoWaitMs) == 1 && ::recv(received, back, sizeof back, 0) == sizeof text &&
        std::string(back) == text;
}

Seen BindAndTry(const BindHelperClient& client, int port)
{
    Seen seen;
    const BindHelperClient::Outcome outcome = client.Bind(Loopback, port);
    seen.failure = outcome.failure;
    if (outcome.Bound()) {
        bool loopback = false;
        seen.boundPort = LocalPortOf(outcome.socket, loopback);
        seen.echoed = loopback && Echoes(outcome.socket, seen.boundPort);
        ::close(outcome.socket);
    }
    return seen;
}

// Runs the client in a child process as the user `nobody`, whose
// capabilities are none.
Seen RunAsNobody(const BindHelperClient& client, int port)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        ADD_FAILURE() << "no user nobody";
        return {};
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Seen seen;
        if (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0) {
            seen = BindAndTry(client, port);
        }
        const ssize_t written = ::write(channel[1], &seen, sizeof seen);
        ::_exit(written == sizeof seen ? 0 : 1);
    }
    ::close(channel[1]);
    Seen seen;
    const bool told = ::read(channel[0], &seen, sizeof seen) == sizeof seen;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(told) << "the child said nothing";
    return seen;
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

int UnprivilegedPortStart()
{
    std::ifstream setting("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int port = 1024;
    setting >> port;
    return port;
}

// A port below 1024 that nothing holds on 127.0.0.1 (as root), or 0.
int FreePrivilegedPort()
{
    for (int port = HighestTriedPort; port >= LowestTriedPort; --port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        ::close(fd);
        if (free) {
            return port;
        }
    }
    return 0;
}

// A copy of the helper in a folder anyone may enter, as an installed one
// would be.
class HelperCopy {
public:
    HelperCopy()
    {
        fs::permissions(dir_.Path(),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
        fs::copy_file(OSTREL_BIND_HELPER, path_);
    }
    const fs::path& Path() const { return path_; }
    // Gives it the capability, as the package's installation does; false
    // when setcap is missing or the file system does not keep it.
    bool SetCapability() const
    {
        const std::string quiet = " >/dev/null 2>&1";
        return std::system(("setcap cap_net_bind_service=+ep '" + path_.string() + "'" + quiet).c_str()) == 0 &&
            std::system(("getcap '" + path_.string() + "' | grep -q cap_net_bind_service" + quiet).c_str()) == 0;
    }
    // Whether a capability set on it would be honoured when run.
    bool CapabilitiesHonoured() const
    {
        struct statvfs where { };
        return ::statvfs(path_.c_str(), &where) == 0 && (where.f_flag & ST_NOSUID) == 0 &&
            ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 0;
    }

private:
    TempDir dir_;
    fs::path path_ = dir_ / "ostrel-bind-helper";
};

TEST(BindHelperClient, AMissingHelperAndARefusedRequestAreToldApart)
{
    struct Case {
        const char* what;
        fs::path helper;
        const char* address;
        int port;
        Failure failure;
    };
    const Case cases[] = {
        {"no helper there", "/nonexistent/ostrel-bind-helper", Loopback, 69, Failure::HelperMissing},
        {"a name, not an address", OSTREL_BIND_HELPER, "localhost", 69, Failure::Refused},
        {"not a privileged port", OSTREL_BIND_HELPER, Loopback, 6969, Failure::Refused},
        {"not this computer's", OSTREL_BIND_HELPER, "192.0.2.1", 69, Failure::NotThisComputer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BindHelperClient::Outcome outcome = BindHelperClient(c.helper).Bind(c.address, c.port);
        EXPECT_FALSE(outcome.Bound());
        EXPECT_EQ(outcome.failure, c.failure);
    }
}

TEST(BindHelperClient, AHelperWithoutItsCapabilityIsSaidToLackIt)
{
    if (UnprivilegedPortStart() <= 69) {
        GTEST_SKIP() << "this system lets anyone bind port 69 (net.ipv4.ip_unprivileged_port_start)";
    }
    HelperCopy copy;
    const BindHelperClient client(copy.Path());
    const Seen seen = RunningAsRoot() ? RunAsNobody(client, 69) : BindAndTry(client, 69);
    EXPECT_EQ(seen.failure, Failure::LacksCapability);
}

TEST(BindHelperClient, WithItsCapabilityTheHelperBindsALowPortForAnUnprivilegedUser)
{
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "only root can give the helper its capability";
    }
    HelperCopy copy;
    if (!copy.SetCapability()) {
        GTEST_SKIP() << "setcap is missing or this file system keeps no capabilities";
    }
    if (!copy.CapabilitiesHonoured()) {
        GTEST_SKIP() << "file capabilities are not honoured here (nosuid or no_new_privs)";
    }
    const int port = FreePrivilegedPort();
    ASSERT_NE(port, 0) << "no free port from " << LowestTriedPort << " to " << HighestTriedPort;
    const BindHelperClient client(copy.Path());

    const Seen bound = RunAsNobody(client, port);
    EXPECT_EQ(bound.failure, Failure::None);
    EXPECT_EQ(bound.boundPort, port);
    EXPECT_TRUE(bound.echoed) << "the socket handed back is the one bound";

    // The same port held by another socket.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    EXPECT_EQ(RunAsNobody(client, port).failure, Failure::AddressInUse);
    ::close(holder);
}

TEST(BindHelperClient, WithoutPkexecTheElevatedWayIsSaidToBeMissing)
{
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    const BindHelperClient::Outcome outcome = BindHelperClient(OSTREL_BIND_HELPER).BindElevated(Loopback, 69);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(outcome.Bound());
    EXPECT_EQ(outcome.failure, Failure::ElevatorMissing);
}

TEST(BindHelperClient, TheElevatedWayRunsTheHelperThroughPkexecAndTellsItsAnswersApart)
{
    // A stand-in for pkexec: it runs the helper as it is (this test as
    // root stands for the administrator), or ends as pkexec does when its
    // dialog is dismissed or the user may not.
    struct Case {
        const char* what;
        const char* script;
        Failure failure;
    };
    const Case cases[] = {
        {"granted", "exec \"$@\"", Failure::None},
        {"dismissed", "exit 126", Failure::ElevationCancelled},
        {"not authorised", "exit 127", Failure::ElevationRefused},
    };
    TempDir dir;
    const fs::path standIn = dir / "pkexec";
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", dir.Path().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failure == Failure::None && !RunningAsRoot()) {
            continue;  // the helper, run as it is, could not bind a low port
        }
        TempDir::WriteFile(standIn, std::string("#!/bin/sh\n") + c.script + "\n");
        fs::permissions(standIn, fs::perms::owner_all);
        const int port = c.failure == Failure::None ? FreePrivilegedPort() : 69;
        ASSERT_NE(port, 0) << "no free port from " << LowestTriedPort << " to " << HighestTriedPort;
        const BindHelperClient::Outcome outcome = BindHelperClient(OSTREL_BIND_HELPER).BindElevated(Loopback, port);
        EXPECT_EQ(outcome.failure, c.failure);
        if (outcome.Bound()) {
            bool loopback = false;
            EXPECT_EQ(LocalPortOf(outcome.socket, loopback), port);
            EXPECT_TRUE(loopback && Echoes(outcome.socket, port)) << "the socket handed back is the one bound";
            ::close(outcome.socket);
        }
    }
    ::setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace ostrel
