#pragma once
// A simulated world for engine tests: the test plays the TFTP server at
// ServerIP, starts transfers against it, answers from any port and
// watches every datagram the transfer writes, in virtual time.

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/sim/SimWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class SimTransferFixture : public ::testing::Test {
protected:
    static constexpr const char* ServerIP = "192.0.2.7";
    static constexpr int ServerPort = 3456;
    static constexpr const char* OtherIP = "192.0.2.8";

    sim::SimWorld world;
    testsupport::TempDir dir;

    FolderItemPtr LocalFile(const std::string& name) const { return std::make_shared<FolderItem>(dir / name); }
    FolderItemPtr LocalFile(const std::string& name, const std::string& content) const
    {
        testsupport::TempDir::WriteFile(dir / name, content);
        return LocalFile(name);
    }
    std::string Contents(const std::string& name) const { return testsupport::TempDir::ReadFile(dir / name); }

    // From the server's address at `port` to the transfer's local port.
    void FromServer(const TFTP_Base& transfer, int port, const std::string& data)
    {
        world.Inject(ServerIP, port, transfer.MyPort(), data);
    }
    std::vector<sim::SentDatagram> Sent() { return world.TakeSent(); }

    // Advances virtual time in steps until the transfer ends (a virtual
    // day at most), handing each datagram sent on the way to `seen`.
    void RunToTheEnd(const TFTP_Base& transfer, std::int64_t stepMs,
                     const std::function<void(const sim::SentDatagram&)>& seen = {})
    {
        constexpr std::int64_t VirtualDeadlineMs = 24 * 3600 * 1000;
        while (!TransferStage::HasEnded(transfer.GetStage()) && world.Now() < VirtualDeadlineMs) {
            world.Advance(stepMs);
            for (const auto& d : Sent()) {
                if (seen) {
                    seen(d);
                }
            }
        }
    }

    // A packet that must not move a running transfer on: a duplicate, a
    // stray or a malformed packet, and what the transfer sends back to its
    // sender (empty: nothing).
    struct Stray {
        const char* what;
        std::string fromAddress;
        int fromPort = 0;
        std::string packet;
        std::string answer;
    };

    // Sends each stray `times` times and checks every answer.
    void SendStrays(const TFTP_Base& transfer, const std::vector<Stray>& strays, int times)
    {
        for (const auto& stray : strays) {
            SCOPED_TRACE(stray.what);
            for (int i = 0; i < times; ++i) {
                world.Inject(stray.fromAddress, stray.fromPort, transfer.MyPort(), stray.packet);
                const auto sent = Sent();
                if (stray.answer.empty()) {
                    EXPECT_TRUE(sent.empty());
                    continue;
                }
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].data, stray.answer);
                EXPECT_EQ(sent[0].toPort, stray.fromPort);
            }
        }
    }

    // With the strays arriving again and again, `repeated` goes out exactly
    // at each expiry, 3 s apart from the last progress at `progressAt`, and
    // the transfer fails at the sixth: strays neither count retries nor
    // restart the timer.
    void ExpectOnlyExpiriesRepeat(const TFTP_Base& transfer, std::int64_t progressAt, const std::string& repeated,
                                  const std::vector<Stray>& strays)
    {
        constexpr std::int64_t PeriodMs = TFTP_Timeout::RetransmitPeriodMs;
        for (int expiry = 1; expiry <= TFTP_Base::MaxRetries; ++expiry) {
            SendStrays(transfer, strays, 6);
            world.Advance(progressAt + expiry * PeriodMs - world.Now());
            const auto repeat = OnlySent();
            EXPECT_EQ(repeat.data, repeated);
            EXPECT_EQ(repeat.toPort, ServerPort);
            EXPECT_EQ(repeat.atMs, progressAt + expiry * PeriodMs);
            ASSERT_EQ(transfer.GetStage(), TransferStage::Running);
        }
        SendStrays(transfer, strays, 6);
        world.Advance(PeriodMs - 1);
        EXPECT_EQ(transfer.GetStage(), TransferStage::Running);
        world.Advance(1);
        EXPECT_EQ(transfer.GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer.TerminationErrorString(), "No response from server.");
    }
    // Exactly one datagram was written since the last look; returns it.
    sim::SentDatagram OnlySent()
    {
        auto sent = Sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? sim::SentDatagram{} : sent.front();
    }
};

}  // namespace ostrel
