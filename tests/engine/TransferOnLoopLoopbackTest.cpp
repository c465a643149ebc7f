// Transfers on the I/O thread against tftpd-hpa on loopback, held through
// TransferOnLoop: another thread reads their snapshots all the while, the
// commands take effect in order, and a command after Teardown is harmless.
// No Qt event loop runs here at all. Traffic never leaves 127.0.0.1.

#include "engine/TFTP_Writer.h"
#include "engine/TransferOnLoop.h"
#include "platform/real/IoLoop.h"
#include "platform/real/RealBackend.h"
#include "support/LoopbackSocket.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/TftpdServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using testsupport::TempDir;
using testsupport::TftpdServer;

// Generous: only a failing test waits this long.
constexpr auto Patience = std::chrono::seconds(120);
constexpr std::size_t EightMegabytes = 8 * 1024 * 1024;

bool WaitUntil(const std::function<bool()>& done)
{
    return testsupport::WaitUntil(done, Patience);
}

// Returns once the watchers of the batch that ran everything posted so far
// have run too: a second task is only taken in a later batch.
void Flush(TaskLoop& loop)
{
    loop.Call([] {});
    loop.Call([] {});
}

bool Ended(const TransferOnLoop& handle)
{
    return TransferStage::HasEnded(handle.Snapshot().stage);
}

class TransferOnLoopLoopbackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RealBackend::Install(); }

    TempDir local;
    TftpdServer server;
};

TEST_F(TransferOnLoopLoopbackTest, SnapshotsReadFromAnotherThreadWhileBothDirectionsRun)
{
    const std::string up = pk::Pattern(EightMegabytes, 1);
    const std::string down = pk::Pattern(EightMegabytes, 2);
    TempDir::WriteFile(local / "up.bin", up);
    TempDir::WriteFile(server.Root() / "down.bin", down);

    auto send = TransferOnLoop::ForSend();
    auto receive = TransferOnLoop::ForReceive();
    send->SetComputeDigests(true);
    send->StartTransfer(std::make_shared<FolderItem>(local / "up.bin"), server.ClientAddress(), {}, 0);
    receive->StartTransfer(std::make_shared<FolderItem>(local / "down.bin"), server.ClientAddress(), {}, 0);

    // A watcher as the window's poll is, on a thread of its own: what it
    // sees only ever moves forward.
    std::atomic<bool> watching{true};
    std::atomic<int> looks{0};
    std::atomic<int> backwards{0};
    std::thread watcher([&] {
        std::int64_t lastBytes[2] = {0, 0};
        int lastStage[2] = {0, 0};
        while (watching) {
            int which = 0;
            for (const TransferOnLoop* handle : {send.get(), receive.get()}) {
                const TransferSnapshot shot = handle->Snapshot(looks % 8 == 0);
                if (shot.bytesMoved < lastBytes[which] || shot.stage < lastStage[which]) {
                    ++backwards;
                }
                lastBytes[which] = shot.bytesMoved;
                lastStage[which] = shot.stage;
                ++which;
            }
            ++looks;
        }
    });
    const bool ended = WaitUntil([&] { return Ended(*send) && Ended(*receive); });
    watching = false;
    watcher.join();
    ASSERT_TRUE(ended);

    EXPECT_GT(looks, 10);
    EXPECT_EQ(backwards, 0);
    const TransferSnapshot sent = send->Snapshot(true);
    const TransferSnapshot received = receive->Snapshot(true);
    ASSERT_EQ(sent.stage, TransferStage::Succeeded) << sent.errorText;
    ASSERT_EQ(received.stage, TransferStage::Succeeded) << received.errorText;
    EXPECT_EQ(sent.bytesMoved, static_cast<std::int64_t>(up.size()));
    EXPECT_EQ(received.bytesMoved, static_cast<std::int64_t>(down.size()));
    EXPECT_EQ(sent.sha256.size(), 64u);
    EXPECT_FALSE(sent.record.Entries().empty());
    EXPECT_TRUE(TempDir::ReadFile(server.Root() / "up.bin") == up);
    EXPECT_TRUE(TempDir::ReadFile(local / "down.bin") == down);
}

TEST_F(TransferOnLoopLoopbackTest, StopDuringAReceiveLeavesNoPartialFileAndLaterCommandsAreHarmless)
{
    TempDir::WriteFile(server.Root() / "big.bin", pk::Pattern(EightMegabytes, 3));
    auto receive = TransferOnLoop::ForReceive();
    receive->StartTransfer(std::make_shared<FolderItem>(local / "big.bin"), server.ClientAddress(), {}, 0);
    ASSERT_TRUE(WaitUntil([&] { return receive->Snapshot().bytesMoved > 0 || Ended(*receive); }));
    receive->Stop();
    ASSERT_TRUE(WaitUntil([&] { return Ended(*receive); }));
    const TransferSnapshot stopped = receive->Snapshot();
    EXPECT_EQ(stopped.stage, TransferStage::Failed);
    EXPECT_EQ(stopped.origin, FailureOrigin::StoppedByUser);
    EXPECT_LT(stopped.bytesMoved, static_cast<std::int64_t>(EightMegabytes));
    EXPECT_FALSE(std::filesystem::exists(local / "big.bin"));

    receive->Teardown();
    receive->Stop();
    receive->Abort();
    receive->Close();
    receive->Teardown();
    // Everything posted so far has run once this returns.
    receive->Loop().Call([] {});
    EXPECT_EQ(receive->Snapshot().origin, FailureOrigin::StoppedByUser) << "the last snapshot stays readable";
    receive.reset();
}

TEST_F(TransferOnLoopLoopbackTest, AHandleLetGoOfAtOnceTearsItsTransferDownOnTheLoop)
{
    TempDir::WriteFile(local / "up.bin", pk::Pattern(EightMegabytes, 4));
    auto send = TransferOnLoop::ForSend();
    send->StartTransfer(std::make_shared<FolderItem>(local / "up.bin"), server.ClientAddress(), {}, 0);
    TaskLoop& loop = send->Loop();
    send.reset();
    loop.Call([] {});
    SUCCEED() << "nothing left running to touch what was freed (the sanitizers watch)";
}

TEST_F(TransferOnLoopLoopbackTest, ALoopCountsATransferGivenItUntilItsSocketIsOpenEvenWhenItStartsBatchesLater)
{
    TempDir::WriteFile(local / "up.bin", "a few bytes");
    testsupport::LoopbackSocket silent;  // takes the request, never answers
    IoLoop loop;
    loop.Claim();  // as the process's loops are claimed for each transfer placed on them
    TransferOnLoop send([] { return TFTP_Writer::Create(); }, loop);
    Flush(loop);
    EXPECT_EQ(loop.Load(), 1) << "made in a batch of its own and not started: still on its way";

    send.StartTransfer(std::make_shared<FolderItem>(local / "up.bin"), silent.Address(), {}, 0);
    Flush(loop);
    EXPECT_EQ(loop.Load(), 1) << "its socket counts, its claim no longer";

    send.Teardown();
    Flush(loop);
    EXPECT_EQ(loop.Load(), 0);
}

}  // namespace
}  // namespace ostrel
