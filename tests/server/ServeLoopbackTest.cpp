// `ostrel serve` as a program (the built `ostrel`) on a free loopback port,
// read from and written to by real clients: tftp-hpa's tftp (plain), curl
// (blksize, and over IPv6) and atftp (blksize and windowsize), every file
// compared byte for byte. Traffic never leaves 127.0.0.1 and ::1.

#include "support/OstrelServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ostrel {
namespace {

using testsupport::LoopbackServer;
using testsupport::OstrelServer;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The longest any client or server process is given to finish, in milliseconds as QProcess takes
// it.
constexpr int ClientDeadlineMs = 120000;
// An upload takes its name once the server's final wait after the last
// block is over: a few seconds.
constexpr auto UploadDeadline = std::chrono::seconds(60);
// How often a wait rechecks its condition.
constexpr auto PollInterval = std::chrono::milliseconds(20);
// Not a multiple of either block size used. Its 1048653 bytes leave 77 in a last 512-byte block
// and 501 in a last 1468-byte block, so each transfer ends with a short block.
constexpr std::size_t FileSize = 1024 * 1024 + 77;
// Where a free port below 1024 is looked for.
constexpr int HighestTriedLowPort = 1020;
// Ports are tried from HighestTriedLowPort down to this one.
constexpr int LowestTriedLowPort = 900;

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // Seeded, so each seed gives the same bytes on every run; each byte is one generator output
    // cast to char.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Binds UDP `port` of 127.0.0.1 (0: any free one); the port bound, or 0
// when it is taken. The socket is closed again at once.
int TryBind(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname reads back the port actually bound, which is the kernel's choice when port is 0.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    // A result of 0 means the port was taken, which the tests use to tell that a server now
    // listens on it.
    return bound ? ntohs(address.sin_port) : 0;
}

struct ClientRun {
    // Stays -1 until the process reports a code.
    int exitCode = -1;
    std::string output;  // standard output and error together
};

class ServeLoopbackTest : public ::testing::Test {
protected:
    // Fresh for each test: served is the server's root, and local is the clients' working folder.
    TempDir served;
    TempDir local;
    const std::string content = RandomBytes(FileSize, 7);
    // Another seed and another size, so an upload cannot be mistaken for the served file.
    const std::string upload = RandomBytes(FileSize - 1000, 8);

    ServeLoopbackTest()
    {
        TempDir::WriteFile(served / "big.bin", content);
        TempDir::WriteFile(local / "up.bin", upload);
    }

    // Starts the built program at address, with served as its root and the extra arguments given.
    // The test asks the returned object for its port and its client address.
    std::unique_ptr<OstrelServer> Serve(const std::string& address = LoopbackServer::IPv4Loopback)
    {
        LoopbackServer::Settings settings;
        settings.address = address;
        settings.root = served.Path();
        settings.binary = OSTREL_PROGRAM;
        settings.extraArguments = {"--uploads", "replace"};
        return std::make_unique<OstrelServer>(std::move(settings));
    }

    ClientRun Run(const std::string& program, const std::vector<std::string>& arguments)
    {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        QProcess process;
        // Merged channels, so output holds standard output and error in the order they were
        // written.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Clients run in local, so relative names such as "got.bin" and "up.bin" are read and
        // written there.
        process.setWorkingDirectory(QString::fromStdString(local.Path().string()));
        process.start(QString::fromStdString(program), list);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(process.waitForFinished(ClientDeadlineMs)) << program << " did not finish";
        return {process.exitCode(), process.readAll().toStdString()};
    }

    // The uploaded file under its name, once it is there whole (empty when
    // it never came).
    std::string WaitForUpload(const std::string& name) const
    {
        // An upload takes its name by a rename: once there, it is whole.
        return WaitUntil([&] { return std::filesystem::exists(served / name); }) ? TempDir::ReadFile(served / name)
                                                                                 : std::string();
    }

    // Shared by the upload waits and the port waits: it returns true once done holds, and false
    // after UploadDeadline.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        return testsupport::WaitUntil(done, UploadDeadline, PollInterval);
    }

    static std::string Found(const char* program)
    {
        // Gives an empty string when the program is not found on the search path.
        return QStandardPaths::findExecutable(QString::fromLatin1(program)).toStdString();
    }
};

TEST_F(ServeLoopbackTest, ATakenPortIsExplainedAndCtrlCEndsServingWithZero)
{
    // A port that was free a moment ago, found by letting the kernel choose.
    const int port = TryBind(0);
    ASSERT_NE(port, 0);
    const std::vector<std::string> serve = {"serve",  served.Path().string(), "--address", "127.0.0.1",
                                            "--port", std::to_string(port)};
    QStringList arguments;
    for (const std::string& argument : serve)
        arguments << QString::fromStdString(argument);
    QProcess first;
    first.start(QStringLiteral(OSTREL_PROGRAM), arguments);
    ASSERT_TRUE(first.waitForStarted());
    // Once TryBind fails on the port, the first server holds it.
    ASSERT_TRUE(WaitUntil([port] { return TryBind(port) == 0; })) << "the first server listens";

    const ClientRun second = Run(OSTREL_PROGRAM, serve);
    // The second server, on the same port, must exit with 3 and say how to find who uses the port.
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_NE(second.output.find("another program already uses that port"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("ss -ulpn sport = :" + std::to_string(port)), std::string::npos);

    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(ClientDeadlineMs));
    // SIGINT must end serving normally, with exit code 0, rather than by the signal.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_NE(first.readAllStandardError().toStdString().find("Serving"), std::string::npos);
}

TEST_F(ServeLoopbackTest, BelowPort1024AnUnprivilegedUserServesThroughTheHelperOrIsToldTheWays)
{
    // Running as another user and setting file capabilities both need root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can run ostrel as another user and give its helper the capability";
    }
    // ostrel and its helper side by side, as installed, where `nobody` may
    // run them and read the folder.
    TempDir installed;
    // The owner gets everything, and group and others get read and search, so nobody can reach
    // both folders.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
        fs::perms::others_exec;
    fs::permissions(installed.Path(), open);
    fs::permissions(served.Path(), open);
    fs::copy_file(OSTREL_PROGRAM, installed / "ostrel");
    fs::copy_file(OSTREL_BIND_HELPER, installed / "ostrel-bind-helper");
    int port = 0;
    // Scans downward from HighestTriedLowPort and stops at the first port that binds.
    for (int tried = HighestTriedLowPort; tried >= LowestTriedLowPort && port == 0; --tried) {
        port = TryBind(tried);
    }
    ASSERT_NE(port, 0) << "no free port below 1024 on 127.0.0.1";
    // These setpriv arguments run the copied program as nobody, with no supplementary groups, so
    // it runs unprivileged.
    const QStringList asNobody = {"--reuid=nobody", "--regid=nogroup",
                                  "--clear-groups", QString::fromStdString((installed / "ostrel").string()),
                                  "serve",          QString::fromStdString(served.Path().string()),
                                  "--address",      "127.0.0.1",
                                  "--port",         QString::number(port)};

    QProcess refused;
    refused.setProcessChannelMode(QProcess::MergedChannels);
    refused.start("setpriv", asNobody);
    ASSERT_TRUE(refused.waitForFinished(ClientDeadlineMs));
    const std::string told = refused.readAll().toStdString();
    // Without the capability on the helper, serving a low port fails with exit code 3 and a
    // message naming the ways out.
    EXPECT_EQ(refused.exitCode(), 3) << told;
    for (const char* words : {"lacks the capability", "setcap cap_net_bind_service=+ep", "--elevate", "--port 6969"}) {
        EXPECT_NE(told.find(words), std::string::npos) << "missing \"" << words << "\" in: " << told;
    }

    const std::string helper = (installed / "ostrel-bind-helper").string();
    // The path is quoted for the shell. The test skips when setcap fails or getcap does not show
    // the capability on the file.
    if (std::system(("setcap cap_net_bind_service=+ep '" + helper + "' >/dev/null 2>&1").c_str()) != 0 ||
        std::system(("getcap '" + helper + "' | grep -q cap_net_bind_service").c_str()) != 0) {
        GTEST_SKIP() << "setcap is missing or this file system keeps no capabilities";
    }
    QProcess serving;
    serving.start("setpriv", asNobody);
    ASSERT_TRUE(serving.waitForStarted());
    // Also stops waiting if the server exits, so its error output is reported at once rather than
    // after the full deadline.
    ASSERT_TRUE(WaitUntil([&] { return TryBind(port) == 0 || serving.state() == QProcess::NotRunning; }));
    ASSERT_EQ(serving.state(), QProcess::Running) << serving.readAllStandardError().toStdString();
    const ClientRun get =
        Run("tftp", {"-m", "binary", "127.0.0.1", std::to_string(port), "-c", "get", "big.bin", "got.bin"});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    EXPECT_TRUE(TempDir::ReadFile(local / "got.bin") == content) << "served through the helper's socket";
    ::kill(static_cast<pid_t>(serving.processId()), SIGINT);
    ASSERT_TRUE(serving.waitForFinished(ClientDeadlineMs));
    EXPECT_EQ(serving.exitCode(), 0);
    EXPECT_NE(serving.readAllStandardError().toStdString().find("Serving"), std::string::npos);
}

TEST_F(ServeLoopbackTest, TftpHpaReadsAndWritesAndIsRefusedOutsideTheFolder)
{
    const auto server = Serve();
    const std::string port = std::to_string(server->Port());
    const ClientRun get = Run("tftp", {"-m", "binary", "127.0.0.1", port, "-c", "get", "big.bin", "got.bin"});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    EXPECT_TRUE(TempDir::ReadFile(local / "got.bin") == content) << "the file read is the file served";

    const ClientRun put = Run("tftp", {"-m", "binary", "127.0.0.1", port, "-c", "put", "up.bin", "up.bin"});
    EXPECT_EQ(put.exitCode, 0) << put.output;
    // The put counts as finished only once the upload appears under its name, which WaitForUpload
    // waits for.
    EXPECT_TRUE(WaitForUpload("up.bin") == upload);

    const ClientRun outside = Run("tftp", {"127.0.0.1", port, "-c", "get", "../etc/passwd", "passwd"});
    // Error code 2 is TFTP's access violation, the answer for a path that leaves the served
    // folder.
    EXPECT_NE(outside.output.find("Error code 2"), std::string::npos) << outside.output;
}

TEST_F(ServeLoopbackTest, CurlReadsAndWritesWithLargerBlocksAndOverIPv6)
{
    const auto server = Serve();
    const std::string base = "tftp://" + server->ClientAddress() + "/";
    // With 1468-byte blocks the file ends with a 501-byte block.
    const ClientRun get = Run("curl", {"-sS", "--tftp-blksize", "1468", base + "big.bin", "-o", "got.bin"});
    EXPECT_EQ(get.exitCode, 0) << get.output;
    EXPECT_TRUE(TempDir::ReadFile(local / "got.bin") == content);
    const ClientRun put = Run("curl", {"-sS", "--tftp-blksize", "1468", "-T", "up.bin", base + "curl-up.bin"});
    EXPECT_EQ(put.exitCode, 0) << put.output;
    EXPECT_TRUE(WaitForUpload("curl-up.bin") == upload);

    // The IPv4 part still counts where the IPv6 part is skipped.
    if (!LoopbackServer::HasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback here; IPv4 was served";
    const auto server6 = Serve("::1");
    // -g turns off curl's URL globbing, so the brackets of an IPv6 address are taken literally.
    const ClientRun get6 = Run("curl", {"-sS", "-g", "tftp://" + server6->ClientAddress() + "/big.bin", "-o", "got6"});
    EXPECT_EQ(get6.exitCode, 0) << get6.output;
    EXPECT_TRUE(TempDir::ReadFile(local / "got6") == content);
}

TEST_F(ServeLoopbackTest, AtftpReadsAndWritesWithBlksizeAndWindowsize)
{
    if (Found("atftp").empty())
        GTEST_SKIP() << "atftp (Debian package atftp) is not installed: scripts/install-deps.sh installs it";
    const auto server = Serve();
    const std::string port = std::to_string(server->Port());
    // The same options serve both directions: 1468-byte blocks and windows of 16 blocks.
    const std::vector<std::string> options = {"--option", "blksize 1468", "--option", "windowsize 16"};
    std::vector<std::string> get = options;
    // Gets remote big.bin into local got.bin; the put below sends local up.bin as remote
    // atftp-up.bin.
    get.insert(get.end(), {"-g", "-r", "big.bin", "-l", "got.bin", "127.0.0.1", port});
    const ClientRun got = Run("atftp", get);
    EXPECT_EQ(got.exitCode, 0) << got.output;
    EXPECT_TRUE(TempDir::ReadFile(local / "got.bin") == content);

    std::vector<std::string> put = options;
    put.insert(put.end(), {"-p", "-l", "up.bin", "-r", "atftp-up.bin", "127.0.0.1", port});
    const ClientRun sent = Run("atftp", put);
    EXPECT_EQ(sent.exitCode, 0) << sent.output;
    EXPECT_TRUE(WaitForUpload("atftp-up.bin") == upload);
}

}  // namespace
}  // namespace ostrel
