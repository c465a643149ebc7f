// The command line as a program (the built `ostrel`, run as a child
// process) against tftpd-hpa on loopback: a send and a receive compared byte
// for byte, --as and --fast, several servers with one refusing and one
// silent, and Ctrl-C in the middle of a receive. Traffic never leaves
// 127.0.0.1.

#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "support/TftpdServer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ostrel {
namespace {

using testsupport::LoopbackSocket;
using testsupport::TempDir;
using testsupport::TftpdServer;

// The whole program gets two minutes to end, and each awaited datagram ten seconds.
constexpr int ProgramDeadlineMs = 120000;
constexpr int DatagramDeadlineMs = 10000;
// A mebibyte plus 77 bytes leaves a short last block at 512 bytes: 2048 full blocks and one of 77.
constexpr std::size_t FileSize = 1024 * 1024 + 77;
constexpr int TftpBlock = 512;

// The fixed seed gives the same bytes on every call, so content written once can be compared with
// content read back. Each value from the generator keeps only its low byte.
std::string RandomBytes(std::size_t size)
{
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CommandLineLoopbackTest : public ::testing::Test {
protected:
    TempDir local;

    // Running the program in the local folder makes relative names such as fw.bin land there,
    // including files received without -o.
    void StartProgram(QProcess& process, const std::vector<std::string>& arguments)
    {
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        process.setWorkingDirectory(QString::fromStdString(local.Path().string()));
        process.start(QStringLiteral(OSTREL_PROGRAM), list);
        ASSERT_TRUE(process.waitForStarted());
    }

    // A normal exit is required even after SIGINT, so the program must end with its own code
    // rather than be killed by the signal.
    ProgramRun Finish(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(ProgramDeadlineMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    ProgramRun Ostrel(const std::vector<std::string>& arguments)
    {
        QProcess process;
        StartProgram(process, arguments);
        return Finish(process);
    }

    // Standard output is read as one JSON object per line, each keyed by its host field; a later
    // line with the same host replaces an earlier one.
    static std::map<std::string, QJsonObject> JsonByHost(const std::string& out)
    {
        std::map<std::string, QJsonObject> objects;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            objects[object["host"].toString().toStdString()] = object;
        }
        return objects;
    }
};

TEST_F(CommandLineLoopbackTest, SendsAndReceivesByteForByte)
{
    TftpdServer server;
    const std::string content = RandomBytes(FileSize);
    TempDir::WriteFile(local / "fw.bin", content);

    const ProgramRun sent = Ostrel({"send", "fw.bin", server.ClientAddress(), "--as", "up.bin"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    EXPECT_EQ(TempDir::ReadFile(server.Root() / "up.bin"), content);
    EXPECT_NE(sent.out.find("send fw.bin as 'up.bin': Transfer completed successfully"), std::string::npos) << sent.out;

    const ProgramRun received = Ostrel({"receive", "up.bin", server.ClientAddress(), "--fast", "--json"});
    ASSERT_EQ(received.exitCode, 0) << received.err;
    EXPECT_EQ(TempDir::ReadFile(local / "up.bin"), content);
    const QJsonObject json = JsonByHost(received.out).at(server.ClientAddress());
    // With --fast the real server is expected to grant a block size of 1468, and the report must
    // say so.
    EXPECT_EQ(json["options"].toObject()["blksize"].toInt(), 1468);
    EXPECT_EQ(json["bytes"].toInteger(), static_cast<qint64>(FileSize));
    EXPECT_EQ(json["address"].toString(), "127.0.0.1");
}

TEST_F(CommandLineLoopbackTest, SeveralServersWithOneRefusingAndOneSilent)
{
    TftpdServer good;
    TftpdServer refusing;  // serves an empty folder
    LoopbackSocket silent;
    const std::string content = RandomBytes(FileSize);
    TempDir::WriteFile(good.Root() / "fw.bin", content);

    // With three servers and -o {host}.bin, each receive writes its own file, and only the good
    // one's should remain.
    const ProgramRun run = Ostrel({"receive", "fw.bin", good.ClientAddress(), refusing.ClientAddress(),
                                   silent.Address(), "-o", "{host}.bin", "--json"});

    // The exit code is the worst of the three: the silent server's 2 outranks the refusal's 1.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    const auto json = JsonByHost(run.out);
    ASSERT_EQ(json.size(), 3u) << run.out;
    EXPECT_EQ(json.at(good.ClientAddress())["exit_code"].toInt(), 0);
    EXPECT_EQ(json.at(refusing.ClientAddress())["exit_code"].toInt(), 1);
    EXPECT_EQ(json.at(refusing.ClientAddress())["error"].toObject()["code"].toInt(), 1);
    EXPECT_EQ(json.at(silent.Address())["exit_code"].toInt(), 2);
    // The good server's address carries a port, so in the file name {host} becomes the address, an
    // underscore and that port.
    EXPECT_EQ(TempDir::ReadFile(local / ("127.0.0.1_" + std::to_string(good.Port()) + ".bin")), content);
    EXPECT_EQ(local.Listing(), "127.0.0.1_" + std::to_string(good.Port()) + ".bin");
    EXPECT_NE(run.err.find("3 transfers: 1 succeeded, 2 failed"), std::string::npos) << run.err;
}

TEST_F(CommandLineLoopbackTest, CtrlCInTheMiddleOfAReceiveLeavesNoPartialFile)
{
    // One socket takes the request as if it were port 69, while the other answers from a different
    // port, as a server's transfer port does.
    LoopbackSocket server;
    LoopbackSocket transferPort;
    TempDir::WriteFile(local / "fw.bin", "old");
    QProcess process;
    StartProgram(process, {"receive", "fw.bin", server.Address()});

    // The test plays the server: block 1 goes out, its ACK shows it stored.
    int clientPort = 0;
    ASSERT_FALSE(server.Receive(clientPort, DatagramDeadlineMs).empty()) << "no request came";
    // A DATA packet, opcode 3, carries block 1 with a full 512 bytes, so the client must wait for
    // more.
    transferPort.SendTo(clientPort, std::string("\0\3\0\1", 4) + std::string(TftpBlock, 'n'));
    int ackFrom = 0;
    // The client's ACK for block 1, opcode 4, shows the block was received before the interrupt
    // comes.
    ASSERT_EQ(transferPort.Receive(ackFrom, DatagramDeadlineMs), std::string("\0\4\0\1", 4));

    ASSERT_EQ(kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
    const ProgramRun run = Finish(process);

    // 130 is 128 plus SIGINT's number 2, the usual code for a program ended by Ctrl-C.
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_EQ(local.Listing(), "fw.bin");
    EXPECT_EQ(TempDir::ReadFile(local / "fw.bin"), "old");
    EXPECT_NE(run.err.find(": Stopped"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ostrel
