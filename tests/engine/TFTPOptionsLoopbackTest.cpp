// Option negotiation on the real backend against real servers on loopback:
// tftpd-hpa grants blksize, tsize and timeout; atftpd grants windowsize too;
// a tftpd-hpa that refuses options leaves the engine with what is left, or
// with the plain protocol. Every file goes both ways and is compared byte
// for byte; the transfers of a test run side by side. Traffic never leaves
// 127.0.0.1.

#include "engine/TFTP_Options.h"
#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "support/AtftpdServer.h"
#include "support/QtEventLoopEnvironment.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/TftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using testsupport::AtftpdServer;
using testsupport::LoopbackServer;
using testsupport::QtEventLoopEnvironment;
using testsupport::TempDir;
using testsupport::TftpdServer;

constexpr int TransferDeadlineMs = 180000;
constexpr int ServerCloseDeadlineMs = 10000;
constexpr std::size_t OneMegabyte = 1024 * 1024;
constexpr int AskedBlockSize = TFTP_Options::BlockSizeIPv4;

const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEventLoopEnvironment("engine_options_loopback_test"));

// A server set-up and what the engine should end up with against it.
struct Peer {
    const char* name;
    bool atftpd;
    std::vector<std::string> extraArguments;
    bool optionsInEffect;
    int blockSize;
    bool windowed;   // a window of more than one block
    bool tellsSize;  // answers tsize on a read
};

std::unique_ptr<LoopbackServer> StartServer(const Peer& peer)
{
    LoopbackServer::Settings settings;
    settings.extraArguments = peer.extraArguments;
    if (peer.atftpd) {
        return std::make_unique<AtftpdServer>(std::move(settings));
    }
    return std::make_unique<TftpdServer>(std::move(settings));
}

std::uintmax_t SizeOf(const std::filesystem::path& file)
{
    std::error_code missing;
    return std::filesystem::file_size(file, missing);
}

struct Job {
    std::string what;
    std::shared_ptr<TFTP_Base> transfer;
    std::filesystem::path result;  // where the transferred bytes end up
    std::string expected;
    bool receiving;
};

class OptionsLoopbackTest : public ::testing::Test {
protected:
    TempDir local;
    std::vector<Job> jobs;

    // Sends `content` as `name` and receives it back under another name.
    void BothWays(const LoopbackServer& server, const std::string& name, const std::string& content)
    {
        TempDir::WriteFile(local / ("up-" + name), content);
        TempDir::WriteFile(server.Root() / ("down-" + name), content);
        Start(server, TFTP_Writer::Create(), "up-" + name, server.Root() / ("up-" + name), content, false);
        Start(server, TFTP_Reader::Create(), "down-" + name, local / ("down-" + name), content, true);
    }

    void Start(const LoopbackServer& server, std::shared_ptr<TFTP_Base> transfer, const std::string& name,
               const std::filesystem::path& result, const std::string& content, bool receiving)
    {
        transfer->SetNegotiateOptions(true);
        const bool started =
            transfer->StartTransfer(std::make_shared<FolderItem>(local / name), server.ClientAddress(), "", 0);
        EXPECT_TRUE(started) << name << ": " << transfer->TerminationErrorString();
        jobs.push_back({name, std::move(transfer), result, content, receiving});
    }

    // Runs every transfer to its end and compares what arrived.
    void RunJobsAndCompare()
    {
        const auto ended = [this] {
            return std::all_of(jobs.begin(), jobs.end(),
                               [](const Job& job) { return TransferStage::HasEnded(job.transfer->GetStage()); });
        };
        QtEventLoopEnvironment::PumpUntil(ended, TransferDeadlineMs);
        for (const auto& job : jobs) {
            SCOPED_TRACE(job.what);
            ASSERT_EQ(job.transfer->GetStage(), TransferStage::Succeeded) << job.transfer->TerminationErrorString();
            // A server may write out and close what it received only after
            // acknowledging the last block.
            QtEventLoopEnvironment::PumpUntil([&] { return SizeOf(job.result) == job.expected.size(); },
                                              ServerCloseDeadlineMs);
            const std::string stored = TempDir::ReadFile(job.result);
            EXPECT_EQ(stored.size(), job.expected.size());
            EXPECT_TRUE(stored == job.expected) << "byte for byte";
        }
    }

    void ExpectGranted(const Peer& peer) const
    {
        for (const auto& job : jobs) {
            SCOPED_TRACE(job.what);
            const auto& transfer = *job.transfer;
            EXPECT_EQ(transfer.OptionsInEffect(), peer.optionsInEffect);
            EXPECT_EQ(transfer.BlockSize(), peer.blockSize);
            if (peer.windowed) {
                EXPECT_GT(transfer.WindowSize(), 1);
                EXPECT_LE(transfer.WindowSize(), TFTP_Options::RequestedWindowSize);
            } else {
                EXPECT_EQ(transfer.WindowSize(), 1);
            }
            if (job.receiving && peer.tellsSize) {
                EXPECT_EQ(transfer.TransferSize(), static_cast<std::int64_t>(job.expected.size()));
            }
        }
    }

    void TearDown() override
    {
        for (const auto& job : jobs) {
            job.transfer->Teardown();
        }
    }
};

class OptionsPeerTest : public OptionsLoopbackTest, public ::testing::WithParamInterface<Peer> { };

const Peer Peers[] = {
    {"TftpdHpa", false, {}, true, AskedBlockSize, false, true},
    // tftpd-hpa leaves a refused option out of its OACK.
    {"TftpdHpaRefusingBlksize", false, {"-r", "blksize"}, true, TFTP_Options::PlainBlockSize, false, true},
    // Nothing it knows is left: it answers plainly.
    {"TftpdHpaRefusingEveryOption",
     false,
     {"-r", "blksize", "-r", "tsize", "-r", "timeout"},
     false,
     TFTP_Options::PlainBlockSize,
     false,
     false},
    {"Atftpd", true, {}, true, AskedBlockSize, true, true},
};

INSTANTIATE_TEST_SUITE_P(Servers, OptionsPeerTest, ::testing::ValuesIn(Peers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(OptionsPeerTest, FilesGoBothWaysWithWhatTheServerGrants)
{
    const Peer& peer = GetParam();
    const auto server = StartServer(peer);
    // Empty; whole windows of whole blocks (the last block empty); one byte
    // more; and a few megabytes.
    const std::size_t wholeWindows = static_cast<std::size_t>(peer.blockSize) * TFTP_Options::RequestedWindowSize;
    for (const std::size_t size : {std::size_t{0}, wholeWindows, wholeWindows + 1, 3 * OneMegabyte + 7}) {
        BothWays(*server, std::to_string(size) + ".bin", pk::Pattern(size, static_cast<unsigned>(size)));
    }
    RunJobsAndCompare();
    ExpectGranted(peer);
}

// Past 32 megabytes, where 65535 plain blocks end. Large blocks pass block
// 65535 only at 96 megabytes: the plain loopback test and the simulation's
// small blocks cover that.
TEST_F(OptionsLoopbackTest, MoreThanThirtyTwoMegabytesInLargeBlocks)
{
    const Peer& tftpdHpa = Peers[0];
    const auto server = StartServer(tftpdHpa);
    BothWays(*server, "33mb.bin", pk::Pattern(33 * OneMegabyte + 5, 3));
    RunJobsAndCompare();
    ExpectGranted(tftpdHpa);
}

}  // namespace
}  // namespace ostrel
