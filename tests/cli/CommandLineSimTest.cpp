// The command line's transfers in the simulation: several servers with the
// worst exit code and the summary, the limit on transfers at once, the
// request's name and mode, the options granted, Ctrl-C, and what is printed
// where (progress on a terminal only, the record with --verbose, one JSON
// object per transfer). Deterministic and in virtual time: a silent
// server's 15 s cost nothing.

#include "cli/CommandLine.h"
#include "cli/TransferBatch.h"
#include "support/ScriptedTftpServer.h"
#include "support/TempDir.h"
#include "support/sim/SimWorld.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using testsupport::ScriptedTftpServer;
using testsupport::TempDir;

constexpr const char* Good = "192.0.2.7";
constexpr const char* Refusing = "192.0.2.8";  // a server without the file
constexpr const char* Silent = "192.0.2.9";    // nobody there
constexpr const char* OtherGood = "192.0.2.10";
// Time advances in 50 ms steps for at most one virtual hour, which caps RunToTheEnd at 72000
// steps.
constexpr std::int64_t StepMs = 50;
constexpr std::int64_t VirtualDeadlineMs = 3600 * 1000;

class CommandLineSimTest : public ::testing::Test {
protected:
    sim::SimWorld world;
    TempDir dir;
    std::ostringstream out;
    std::ostringstream err;
    // Standard input for --hosts-from -, filled by a test before Begin.
    std::istringstream in;
    Console console{out, err, in};
    std::unique_ptr<CommandLine> commandLine;
    // The content is 5003 bytes: nine full 512-byte blocks and a short one of 395, so each
    // transfer takes several blocks and ends on a short one.
    const std::string content = std::string(5000, 'x') + "end";

    // servers_ holds each server by unique_ptr, so the returned reference and pointers taken from
    // it stay valid as more servers are added.
    ScriptedTftpServer& Server(const char* address, bool withFile = true)
    {
        servers_.push_back(std::make_unique<ScriptedTftpServer>(world, address));
        if (withFile)
            servers_.back()->SetFile("fw.bin", content);
        return *servers_.back();
    }

    // A new CommandLine is made each time, so one test can run two command lines on the same
    // console. When Begin returns no value, the transfers were started rather than ended by the
    // command line.
    void Begin(const std::vector<std::string>& arguments)
    {
        commandLine = std::make_unique<CommandLine>(console);
        ASSERT_FALSE(commandLine->Begin(arguments).has_value()) << err.str();
        // The transfers start on the transfer loop, the simulation's own.
        world.RunUntilIdle();
    }

    // The loop steps until the command line says it has finished or the virtual hour runs out. In
    // the second case the check after the loop fails the test, and the exit code is returned
    // either way.
    int RunToTheEnd()
    {
        while (!commandLine->Finished() && world.Now() < VirtualDeadlineMs)
            world.Advance(StepMs);
        EXPECT_TRUE(commandLine->Finished());
        return commandLine->ExitCode();
    }

    std::string Local(const std::string& name) const { return (dir / name).string(); }

    // The JSON objects printed, by host.
    std::map<std::string, QJsonObject> JsonByHost() const
    {
        std::map<std::string, QJsonObject> objects;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            EXPECT_FALSE(object.isEmpty()) << "not a JSON object: " << line;
            objects[object["host"].toString().toStdString()] = object;
        }
        return objects;
    }

private:
    std::vector<std::unique_ptr<ScriptedTftpServer>> servers_;
};

TEST_F(CommandLineSimTest, SeveralServersEndWithTheWorstCodeEachFileItsOwnAndASummary)
{
    Server(Good);
    Server(Refusing, false);
    Begin({"receive", "fw.bin", Good, Refusing, Silent, "-o", Local("{host}.bin"), "--json"});

    // Exit codes in these tests are 0 for success, 1 for a refusal, 2 for no answer, 3 for a local
    // file problem, 5 for a protocol failure and 130 for an interrupt. With several servers, the
    // worst code is the one returned.
    EXPECT_EQ(RunToTheEnd(), 2) << "no answer outranks a refusal";

    // Without a port in the address, {host} is the bare address.
    EXPECT_EQ(TempDir::ReadFile(dir / "192.0.2.7.bin"), content);
    EXPECT_EQ(dir.Listing(), "192.0.2.7.bin") << "failed receives leave nothing behind";
    const auto json = JsonByHost();
    ASSERT_EQ(json.size(), 3u);
    const QJsonObject good = json.at(Good);
    EXPECT_EQ(good["outcome"].toString(), "success");
    EXPECT_EQ(good["bytes"].toInteger(), static_cast<qint64>(content.size()));
    EXPECT_EQ(good["direction"].toString(), "receive");
    EXPECT_EQ(good["port"].toInt(), 69);
    EXPECT_EQ(good["remote"].toString(), "fw.bin");
    // A SHA-256 digest written in hex has 64 characters.
    EXPECT_EQ(good["sha256"].toString().size(), 64);
    EXPECT_TRUE(good["error"].isNull());
    const QJsonObject refused = json.at(Refusing)["error"].toObject();
    EXPECT_EQ(json.at(Refusing)["exit_code"].toInt(), 1);
    EXPECT_EQ(refused["side"].toString(), "server");
    EXPECT_EQ(refused["code"].toInt(), 1);
    EXPECT_EQ(refused["message"].toString(), "The server says: File not found.");
    EXPECT_EQ(json.at(Silent)["exit_code"].toInt(), 2);
    EXPECT_EQ(json.at(Silent)["error"].toObject()["side"].toString(), "network");

    // With --json the summary goes to standard error, in the order given.
    const std::string summary = err.str();
    // The two spaces after each host pick out the summary's lines rather than other mentions of
    // the address.
    const auto good_at = summary.find("192.0.2.7  ");
    const auto refused_at = summary.find("192.0.2.8  ");
    const auto silent_at = summary.find("192.0.2.9  ");
    ASSERT_NE(silent_at, std::string::npos) << summary;
    EXPECT_LT(good_at, refused_at);
    EXPECT_LT(refused_at, silent_at);
    EXPECT_NE(summary.find("failed (1)"), std::string::npos);
    EXPECT_NE(summary.find("3 transfers: 1 succeeded, 2 failed"), std::string::npos);
}

TEST_F(CommandLineSimTest, AtMostParallelTransfersRunAndEachRequestCarriesTheNameAndMode)
{
    const std::vector<ScriptedTftpServer*> servers{&Server(Good), &Server(Refusing), &Server(OtherGood)};
    TempDir::WriteFile(dir / "fw.bin", content);
    // The hosts list on standard input has a comment, a blank line and an indented address, and
    // only OtherGood should be taken from it. That makes three servers together with the two given
    // as operands.
    in.str(std::string("# the lab\n\n  ") + OtherGood + "\n");
    // With latency, no answer arrives before time advances, so the datagrams Begin sent are only
    // the first requests.
    world.SetLatency(1);  // so that the first two are still running
    Begin(
        {"send", Local("fw.bin"), Good, Refusing, "--hosts-from", "-", "--parallel", "2", "--as", "up.bin", "--text"});

    // Only datagrams to port 69 are requests, and with --parallel 2 the third server's request
    // must not have gone out yet.
    int requests = 0;
    for (const auto& datagram : world.TakeSent())
        requests += datagram.toPort == 69 ? 1 : 0;
    EXPECT_EQ(requests, 2) << "the third waits for a free place";

    EXPECT_EQ(RunToTheEnd(), 0) << err.str();
    for (const ScriptedTftpServer* server : servers) {
        ASSERT_EQ(server->Requests().size(), 1u);
        EXPECT_EQ(server->Requests()[0].fileName, "up.bin");
        // --text asks for netascii mode.
        EXPECT_EQ(server->Requests()[0].mode, "netascii");
        EXPECT_EQ(server->File("up.bin"), content);
    }
    EXPECT_NE(out.str().find("3 transfers: 3 succeeded, 0 failed"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "") << "not a terminal: nothing but the outcome lines, on standard output";
}

TEST_F(CommandLineSimTest, EachEndIsToldAtOnceSoNeitherTheNextTransferNorTheEndWaitsForAPoll)
{
    Server(Good);
    Server(OtherGood);
    world.SetLatency(1);
    Begin({"receive", "fw.bin", Good, OtherGood, "-o", Local("{host}.bin"), "--parallel", "1"});
    // With --parallel 1, both transfers must end one after the other before the batch's poll
    // period has passed in virtual time. Neither the start of the second nor the end may wait for
    // a poll.
    while (!commandLine->Finished() && world.Now() < TransferBatch::PollPeriodMs)
        world.Advance(1);
    EXPECT_TRUE(commandLine->Finished()) << "two transfers one after the other within one poll period";
    EXPECT_EQ(commandLine->ExitCode(), 0) << err.str();
    EXPECT_EQ(TempDir::ReadFile(dir / "192.0.2.10.bin"), content);
}

TEST_F(CommandLineSimTest, FastReportsTheOptionsGranted)
{
    Server(Good).GrantOptions(1468, 64);
    Begin({"receive", "fw.bin", Good, "-o", Local("fw.bin"), "--fast", "--json"});

    EXPECT_EQ(RunToTheEnd(), 0) << err.str();

    const QJsonObject options = JsonByHost().at(Good)["options"].toObject();
    EXPECT_EQ(options["blksize"].toInt(), 1468);
    EXPECT_EQ(options["windowsize"].toInt(), 64);
    EXPECT_EQ(TempDir::ReadFile(dir / "fw.bin"), content);
}

TEST_F(CommandLineSimTest, ExplicitSizesAreAskedForAndImplyTheOptions)
{
    ScriptedTftpServer& server = Server(Good);
    // The server is ready to grant the largest values, yet the request and the report must both
    // carry the sizes given on the command line.
    server.GrantOptions(65464, 65535);
    Begin({"receive", "fw.bin", Good, "-o", Local("fw.bin"), "--blksize", "1024", "--windowsize", "8", "--json"});

    EXPECT_EQ(RunToTheEnd(), 0) << err.str();

    const auto& request = server.Requests().at(0);
    EXPECT_EQ(request.options.at("blksize"), "1024");
    EXPECT_EQ(request.options.at("windowsize"), "8");
    const QJsonObject options = JsonByHost().at(Good)["options"].toObject();
    EXPECT_EQ(options["blksize"].toInt(), 1024);
    EXPECT_EQ(options["windowsize"].toInt(), 8);
    EXPECT_EQ(TempDir::ReadFile(dir / "fw.bin"), content);
}

TEST_F(CommandLineSimTest, AnOptionAckThatBreaksTheRulesIsAProtocolFailure)
{
    Begin({"receive", "fw.bin", Silent, "-o", Local("fw.bin"), "--fast", "--json"});
    // No server stands at Silent, so the request is the only datagram, and its source port is
    // where the forged answer goes.
    const auto sent = world.TakeSent();
    ASSERT_EQ(sent.size(), 1u);

    // A block larger than the one asked for.
    world.Inject(Silent, 3000, sent[0].fromPort,
                 std::string("\0\6blksize\0"
                             "65000\0",
                             16));

    // The injected OACK names a block size of 65000, larger than --fast asked for. This must end
    // the transfer as a protocol failure with exit code 5 and leave no file.
    EXPECT_EQ(RunToTheEnd(), 5);
    EXPECT_EQ(JsonByHost().at(Silent)["error"].toObject()["side"].toString(), "protocol");
    EXPECT_EQ(dir.Listing(), "");
}

TEST_F(CommandLineSimTest, AFolderThatIsNotThereIsALocalFileProblem)
{
    Server(Good);
    Begin({"receive", "fw.bin", Good, "-o", Local("missing/fw.bin")});

    EXPECT_EQ(RunToTheEnd(), 3);
    EXPECT_NE(err.str().find("on this computer: No such file or directory"), std::string::npos) << err.str();
}

TEST_F(CommandLineSimTest, InterruptStopsAReceiveAndLeavesTheOldFileAlone)
{
    TempDir::WriteFile(dir / "fw.bin", "old");
    Begin({"receive", "fw.bin", Silent, "-o", Local("fw.bin")});
    // A second of virtual time passes, so the receive is waiting on the silent server when
    // interrupted.
    world.Advance(1000);

    commandLine->Interrupt();

    EXPECT_EQ(RunToTheEnd(), 130);
    EXPECT_EQ(TempDir::ReadFile(dir / "fw.bin"), "old");
    EXPECT_EQ(dir.Listing(), "fw.bin");
    EXPECT_NE(err.str().find("Interrupted"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(": Stopped"), std::string::npos) << err.str();
}

TEST_F(CommandLineSimTest, InterruptGivesUpTransfersNotStarted)
{
    TempDir::WriteFile(dir / "fw.bin", content);
    // With --parallel 1 the send to the silent server holds the only place, so Good's transfer has
    // not begun when the interrupt comes. It must be reported as interrupted with no bytes.
    Begin({"send", Local("fw.bin"), Silent, Good, "--parallel", "1", "--json"});

    commandLine->Interrupt();

    EXPECT_EQ(RunToTheEnd(), 130);
    const auto json = JsonByHost();
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.at(Good)["outcome"].toString(), "interrupted");
    EXPECT_EQ(json.at(Good)["bytes"].toInt(), 0);
}

TEST_F(CommandLineSimTest, OnATerminalProgressRewritesItselfWithTheWindowsWaitingTexts)
{
    console.errIsTerminal = true;
    // Only the waiting texts matter here, since the silent server never asks for a block.
    Begin({"send", "/etc/hostname", Silent});
    // Four virtual seconds must be enough for the first retry, the one shown as 1 of 5.
    world.Advance(4000);

    const std::string shown = err.str();
    EXPECT_NE(shown.find("192.0.2.9: Waiting for the server to answer"), std::string::npos) << shown;
    EXPECT_NE(shown.find("192.0.2.9: No answer from the server, trying again (1 of 5)"), std::string::npos) << shown;
    // ESC [1A moves the cursor up a line and ESC [J clears to the end of the screen, which is how
    // the progress line is rewritten.
    EXPECT_NE(shown.find("\x1b[1A\x1b[J"), std::string::npos) << "the line is rewritten in place";

    EXPECT_EQ(RunToTheEnd(), 2);
    EXPECT_NE(err.str().find("Error: No response from server."), std::string::npos);
}

TEST_F(CommandLineSimTest, QuietSaysNothingOfASuccessAndVerboseFollowsTheRecord)
{
    Server(Good);
    Begin({"receive", "fw.bin", Good, "-o", Local("quiet.bin"), "--quiet"});
    EXPECT_EQ(RunToTheEnd(), 0);
    EXPECT_EQ(out.str() + err.str(), "");

    // The same streams are read again, and since the quiet run wrote nothing, everything in err
    // comes from the verbose run.
    Begin({"receive", "fw.bin", Good, "-o", Local("verbose.bin"), "--verbose"});
    EXPECT_EQ(RunToTheEnd(), 0);
    const std::string record = err.str();
    EXPECT_NE(record.find("192.0.2.7: +0.000 s  Request sent to 192.0.2.7 port 69"), std::string::npos) << record;
    EXPECT_NE(record.find("The server answered from 192.0.2.7 port"), std::string::npos) << record;
    EXPECT_NE(record.find("Ended: success"), std::string::npos) << record;
    EXPECT_NE(out.str().find("Transfer completed successfully"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
