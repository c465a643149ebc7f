// Negotiated options: what the request asks, the checks on the server's
// answer, the windowed exchange, the adaptive timer and every way back to
// the plain protocol, with the test playing the server in the simulation.

#include "SimTransferFixture.h"
#include "engine/TFTP_Options.h"
#include "engine/TFTP_WindowPacer.h"
#include "support/FaultSettings.h"
#include "support/ScriptedTftpServer.h"

#include <algorithm>
#include <set>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using namespace std::string_literals;
using pk::Fields;
using pk::OptionAck;

struct GrantCase {
    const char* what;
    std::string fields;
    bool accepted;
    int blockSize;
    int windowSize;
    std::optional<std::int64_t> transferSize;
};

TEST(TFTPOptions, AGrantMayOnlyLowerWhatWasAskedAndAnswerWhatWasAsked)
{
    const TFTP_Options asked = TFTP_Options::ToAsk(false, 0);
    const GrantCase cases[] = {
        {"everything as asked",
         Fields({{"blksize", "1468"}, {"windowsize", "64"}, {"tsize", "9000"}, {"timeout", "1"}}), true, 1468, 64,
         9000},
        {"lower sizes", Fields({{"blksize", "1024"}, {"windowsize", "4"}}), true, 1024, 4, std::nullopt},
        {"names in any case", Fields({{"BlkSize", "600"}, {"WINDOWSIZE", "2"}}), true, 600, 2, std::nullopt},
        {"nothing granted", "", true, 512, 1, std::nullopt},
        {"a larger block", Fields({{"blksize", "1469"}}), false, 0, 0, std::nullopt},
        {"a larger window", Fields({{"windowsize", "65"}}), false, 0, 0, std::nullopt},
        {"a block below 8", Fields({{"blksize", "7"}}), false, 0, 0, std::nullopt},
        {"a window of 0", Fields({{"windowsize", "0"}}), false, 0, 0, std::nullopt},
        {"an option not asked", Fields({{"multicast", "1"}}), false, 0, 0, std::nullopt},
        {"an option twice", Fields({{"blksize", "512"}, {"blksize", "512"}}), false, 0, 0, std::nullopt},
        {"a value that is no number", Fields({{"blksize", "+512"}}), false, 0, 0, std::nullopt},
        {"an empty value", Fields({{"tsize", ""}}), false, 0, 0, std::nullopt},
        {"a name without value", "blksize\0"s, false, 0, 0, std::nullopt},
        {"an unterminated value",
         "blksize\0"
         "512"s,
         false, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const auto granted = asked.Accept(c.fields, why);
        ASSERT_EQ(granted.has_value(), c.accepted) << why;
        if (granted) {
            EXPECT_EQ(granted->blockSize, c.blockSize);
            EXPECT_EQ(granted->windowSize, c.windowSize);
            EXPECT_EQ(granted->transferSize, c.transferSize);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(TFTPOptions, ARefusalNamesTheFirstRuleTheAnswerBreaks)
{
    const TFTP_Options asked = TFTP_Options::ToAsk(false, 0);
    const std::pair<std::string, const char*> cases[] = {
        {Fields({{"multicast", "yes"}}), "it answered an option that was not asked for"},
        {Fields({{"blksize", "512"}, {"blksize", "x"}}), "it answered an option twice"},
        {Fields({{"blksize", "x"}}), "it answered an option with a value that is not a number"},
        {Fields({{"timeout", "0"}}), "it answered timeout 0, which was not offered"},
    };
    for (const auto& [fields, why] : cases) {
        SCOPED_TRACE(why);
        std::string said;
        EXPECT_FALSE(asked.Accept(fields, said));
        EXPECT_EQ(said, why);
    }
}

TEST(TFTPOptions, AServerGrantsEachOptionAtMostWhatWasAskedAndWhatItAllows)
{
    struct Case {
        const char* what;
        std::string asked;
        std::optional<std::int64_t> sizeToRead;
        std::string oack;  // the OACK's fields
        int blockSize;
        int windowSize;
        int timeoutSeconds;
    };
    const TFTP_Options::ServerAllows allows{1468, 32};
    const Case cases[] = {
        {"what a desktop client asks, on a read",
         Fields({{"blksize", "1468"}, {"windowsize", "64"}, {"tsize", "0"}, {"timeout", "1"}}), 70000,
         Fields({{"blksize", "1468"}, {"windowsize", "32"}, {"tsize", "70000"}, {"timeout", "1"}}), 1468, 32, 1},
        {"the largest block the protocol has", Fields({{"blksize", "65464"}}), 10, Fields({{"blksize", "1468"}}), 1468,
         1, 0},
        {"less than allowed, names in any case", Fields({{"BLKSIZE", "600"}, {"WindowSize", "4"}}), 10,
         Fields({{"blksize", "600"}, {"windowsize", "4"}}), 600, 4, 0},
        {"a write echoes the size it will get", Fields({{"tsize", "123456"}}), std::nullopt,
         Fields({{"tsize", "123456"}}), 512, 1, 0},
        {"values out of their range are left out",
         Fields({{"blksize", "7"}, {"blksize", "65465"}, {"windowsize", "0"}, {"timeout", "0"}, {"timeout", "256"}}),
         10, "", 512, 1, 0},
        {"unknown options, values that are not numbers, repeats",
         Fields({{"multicast", "1"}, {"tsize", "-1"}, {"windowsize", "8"}, {"windowsize", "16"}}), 10,
         Fields({{"windowsize", "8"}}), 512, 8, 0},
        {"a cut-off last option leaves the rest",
         "blksize\0"
         "1000\0"
         "tsize"s,
         10, Fields({{"blksize", "1000"}}), 1000, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto offer = TFTP_Options::Grant(c.asked, allows, c.sizeToRead);
        EXPECT_EQ(offer.fields, c.oack);
        EXPECT_EQ(offer.granted.blockSize, c.blockSize);
        EXPECT_EQ(offer.granted.windowSize, c.windowSize);
        EXPECT_EQ(offer.timeoutSeconds, c.timeoutSeconds);
    }
}

class OptionsTest : public SimTransferFixture {
protected:
    std::shared_ptr<TFTP_Writer> writer = TFTP_Writer::Create();
    std::shared_ptr<TFTP_Reader> reader = TFTP_Reader::Create();

    std::string StartSending(const std::string& content, const std::string& password = "",
                             const std::string& address = ServerIP)
    {
        writer->SetNegotiateOptions(true);
        EXPECT_TRUE(writer->StartTransfer(LocalFile("up.bin", content), address, password, 0));
        return OnlySent().data;
    }
    std::string StartReceiving()
    {
        reader->SetNegotiateOptions(true);
        EXPECT_TRUE(reader->StartTransfer(LocalFile("down.bin"), ServerIP, "", 0));
        return OnlySent().data;
    }
    // Sends 40 blocks of 100 in windows of 4 after a round trip of 20 ms:
    // blocks 1 to 4 are out.
    void SendInWindowsOf4()
    {
        StartSending(pk::Pattern(40 * 100));
        world.Advance(20);
        FromServer(*writer, ServerPort, OptionAck({{"blksize", "100"}, {"windowsize", "4"}}));
        EXPECT_EQ(Blocks(Sent()), (std::vector<int>{1, 2, 3, 4}));
    }
    // Sends 100 blocks of 100 in windows of `windowSize` after a round trip
    // of 20 ms, the first window out; 20 ms later the receiver answers
    // that it lacks block 6 (ACK 5).
    void SendAndLoseBlock6(int windowSize)
    {
        StartSending(pk::Pattern(100 * 100));
        world.Advance(20);
        const std::string window = std::to_string(windowSize);
        FromServer(*writer, ServerPort, OptionAck({{"blksize", "100"}, {"windowsize", window.c_str()}}));
        EXPECT_EQ(Blocks(Sent()).size(), static_cast<std::size_t>(windowSize));
        world.Advance(20);
        FromServer(*writer, ServerPort, pk::Ack(5));
    }
    // The blocks of each of the next `count` sendings, a millisecond apart
    // at most; fewer when a second passes first.
    std::vector<std::vector<int>> NextSendings(std::size_t count)
    {
        std::vector<std::vector<int>> sendings;
        for (int ms = 0; ms < 1000 && sendings.size() < count; ++ms) {
            world.Advance(1);
            if (auto blocks = Blocks(Sent()); !blocks.empty()) {
                sendings.push_back(std::move(blocks));
            }
        }
        return sendings;
    }
    // The DATA blocks among the datagrams sent, by wire number.
    static std::vector<int> Blocks(const std::vector<sim::SentDatagram>& sent)
    {
        std::vector<int> blocks;
        for (const auto& d : sent) {
            EXPECT_EQ(d.data.substr(0, 2), "\x00\x03"s);
            blocks.push_back(static_cast<unsigned char>(d.data[2]) * 256 + static_cast<unsigned char>(d.data[3]));
        }
        return blocks;
    }
};

TEST_F(OptionsTest, TheRequestAsksForOptionsAfterTheModeUnlessThereIsAPassword)
{
    EXPECT_EQ(StartSending(pk::Pattern(3000)),
              pk::Request(2, "up.bin", "octet") +
                  Fields({{"blksize", "1468"}, {"windowsize", "64"}, {"tsize", "3000"}, {"timeout", "1"}}));
    EXPECT_EQ(StartReceiving(),
              pk::Request(1, "down.bin", "octet") +
                  Fields({{"blksize", "1468"}, {"windowsize", "64"}, {"tsize", "0"}, {"timeout", "1"}}));

    writer = TFTP_Writer::Create();
    EXPECT_EQ(StartSending("x", "", "2001:db8::7"),
              pk::Request(2, "up.bin", "octet") +
                  Fields({{"blksize", "1448"}, {"windowsize", "64"}, {"tsize", "1"}, {"timeout", "1"}}))
        << "a block that fits an IPv6 frame";

    // The password sits where the options would go: the request is plain.
    writer = TFTP_Writer::Create();
    EXPECT_EQ(StartSending("x", "secret"), pk::Request(2, "up.bin", "octet", "secret"));
}

TEST_F(OptionsTest, AGrantBeyondWhatWasAskedEndsTheTransferWithError8)
{
    StartSending(pk::Pattern(3000));
    FromServer(*writer, ServerPort, OptionAck({{"blksize", "9000"}}));
    const auto error = OnlySent();
    EXPECT_EQ(error.toPort, ServerPort);
    EXPECT_EQ(error.data.substr(0, 4), "\x00\x05\x00\x08"s);
    EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(writer->TerminationErrorCode(), 8);
    EXPECT_EQ(writer->TerminationErrorString(),
              "The server's answer to the options was refused: it answered blksize 9000, which was not offered");
}

TEST_F(OptionsTest, AServerThatIgnoresOptionsGetsThePlainProtocol)
{
    StartSending(pk::Pattern(1000));
    FromServer(*writer, ServerPort, pk::Ack(0));
    const auto block1 = OnlySent();
    EXPECT_EQ(block1.data.size(), 516u);
    EXPECT_FALSE(writer->OptionsInEffect());
    world.Advance(3000);
    EXPECT_EQ(OnlySent().data, block1.data) << "the plain 3 s period";

    StartReceiving();
    FromServer(*reader, ServerPort, pk::Data(1, "small"));
    EXPECT_EQ(OnlySent().data, pk::Ack(1));
    EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
    EXPECT_EQ(reader->BlockSize(), 512);
}

TEST_F(OptionsTest, AServerThatRefusesOptionsGetsThePlainRequestOnce)
{
    StartReceiving();
    FromServer(*reader, 4000, pk::Error(8, "unknown option"));
    const auto plain = OnlySent();
    EXPECT_EQ(plain.data, pk::Request(1, "down.bin", "octet"));
    EXPECT_EQ(plain.toPort, 69);
    EXPECT_EQ(reader->GetStage(), TransferStage::Running);

    // Only a second refusal ends it, with the server's own words.
    FromServer(*reader, 4001, pk::Error(1, "File not found"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    EXPECT_EQ(reader->TerminationErrorCode(), 1);
    EXPECT_EQ(reader->TerminationErrorString(), "File not found");
}

TEST_F(OptionsTest, ARefusalRepeatedAfterThePlainRequestLeavesTheDecisionToItsAnswer)
{
    // The refusal is duplicated on its way, or answers the request and its
    // repeat; a refusal of options says nothing of the plain request.
    for (const auto& second : {pk::Error(8, "unknown option"), pk::Error(8, "bad option value")}) {
        reader = TFTP_Reader::Create();
        StartReceiving();
        FromServer(*reader, 4000, pk::Error(8, "unknown option"));
        EXPECT_EQ(OnlySent().data, pk::Request(1, "down.bin", "octet"));
        FromServer(*reader, 4001, second);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(reader->GetStage(), TransferStage::Running);
        FromServer(*reader, ServerPort, pk::Data(1, "plain"));
        EXPECT_EQ(OnlySent().data, pk::Ack(1));
        world.Advance(3000);
        EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
        EXPECT_EQ(Contents("down.bin"), "plain");
    }
}

TEST_F(OptionsTest, AFileOfAnotherSizeThanToldIsTakenAndSaidSo)
{
    StartReceiving();
    FromServer(*reader, ServerPort, OptionAck({{"blksize", "10"}, {"tsize", "100"}}));
    EXPECT_EQ(OnlySent().data, pk::Ack(0));
    FromServer(*reader, ServerPort, pk::Data(1, "only five"));
    world.Advance(3000);
    ASSERT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_TRUE(reader->SizeDiffersFromTold());
    const auto entries = reader->Record().Entries();
    const auto told = std::find_if(entries.begin(), entries.end(), [](const TransferRecord::Entry& e) {
        return e.event == TransferRecord::Event::SizeDiffers;
    });
    ASSERT_NE(told, entries.end());
    EXPECT_EQ(told->value, 100);
    EXPECT_EQ(told->value2, 9);
}

TEST_F(OptionsTest, AServerThatDropsRequestsWithOptionsGetsThePlainRequestAfterOneRepeat)
{
    const std::string withOptions = StartSending(pk::Pattern(100));
    world.Advance(3000);
    EXPECT_EQ(OnlySent().data, withOptions);
    world.Advance(3000);
    EXPECT_EQ(OnlySent().data, pk::Request(2, "up.bin", "octet"));
    // One line in the record for the one datagram: the plain request, as
    // the second repeat.
    const auto entries = writer->Record().Entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.back().event, TransferRecord::Event::RequestSent);
    EXPECT_EQ(entries.back().value2, 2);
    EXPECT_NE(entries[entries.size() - 2].atMs, entries.back().atMs);
    // A late OACK still answers the request with options.
    FromServer(*writer, ServerPort, OptionAck({{"blksize", "1000"}}));
    EXPECT_TRUE(writer->OptionsInEffect());
    EXPECT_EQ(writer->BlockSize(), 1000);
    EXPECT_EQ(OnlySent().data, pk::Data(1, pk::Pattern(100)));
}

TEST_F(OptionsTest, AWindowedSendGoesOnFromTheBlockAfterEachAckAndNeverStorms)
{
    StartSending(pk::Pattern(20 * 100));  // 20 blocks of 100 bytes, and an empty last one
    FromServer(*writer, ServerPort, OptionAck({{"blksize", "100"}, {"windowsize", "4"}}));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{1, 2, 3, 4}));

    // Duplicates of the OACK and of ACK 0 move nothing: the timer repeats
    // what was lost.
    for (int i = 0; i < 5; ++i) {
        FromServer(*writer, ServerPort, OptionAck({{"blksize", "100"}, {"windowsize", "4"}}));
        FromServer(*writer, ServerPort, pk::Ack(0));
    }
    EXPECT_TRUE(Sent().empty());

    // An ACK short of the window: the server lost block 3, and drops what
    // follows until it comes again. Nothing new goes; once block 3 has been
    // out for longer than a round trip, the transfer goes on from 3.
    world.Advance(10);
    FromServer(*writer, ServerPort, pk::Ack(2));
    EXPECT_TRUE(Sent().empty());
    world.Advance(20);
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{3, 4}));
    FromServer(*writer, ServerPort, pk::Ack(4));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{5, 6, 7, 8}));
    FromServer(*writer, ServerPort, pk::Ack(3));   // a late, older ACK
    FromServer(*writer, ServerPort, pk::Ack(40));  // a block never sent
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OptionsTest, AWindowedReceiveAcknowledgesEachWindowAndTheLastBlockHeldOnAGap)
{
    StartReceiving();
    FromServer(*reader, ServerPort, OptionAck({{"blksize", "10"}, {"windowsize", "3"}, {"tsize", "60"}}));
    EXPECT_EQ(OnlySent().data, pk::Ack(0));
    EXPECT_EQ(reader->TransferSize(), 60);
    const std::string content = pk::Pattern(60);
    const auto block = [&content](int n) {
        return pk::Data(n, content.substr(static_cast<std::size_t>(n - 1) * 10, 10));
    };

    FromServer(*reader, ServerPort, block(1));
    FromServer(*reader, ServerPort, block(2));
    FromServer(*reader, ServerPort, block(2));
    EXPECT_TRUE(Sent().empty()) << "mid-window, and the block just taken again is the network's duplicate";
    FromServer(*reader, ServerPort, block(3));
    EXPECT_EQ(OnlySent().data, pk::Ack(3));

    // Block 4 lost: the first block after the gap is answered with ACK 3,
    // the others of the same window with nothing.
    FromServer(*reader, ServerPort, block(5));
    FromServer(*reader, ServerPort, block(6));
    FromServer(*reader, ServerPort, block(2));
    EXPECT_EQ(OnlySent().data, pk::Ack(3));

    for (int n = 4; n <= 6; ++n) {
        FromServer(*reader, ServerPort, block(n));
    }
    EXPECT_EQ(OnlySent().data, pk::Ack(6));
    FromServer(*reader, ServerPort, block(6));
    EXPECT_EQ(OnlySent().data, pk::Ack(6)) << "the window's last block again: its ACK may have been lost";
    FromServer(*reader, ServerPort, pk::Data(7, ""));
    EXPECT_EQ(OnlySent().data, pk::Ack(6 + 1)) << "the short block is acknowledged at once";
    for (int repeat = 0; repeat < 2; ++repeat) {
        world.Advance(1000);
        FromServer(*reader, ServerPort, pk::Data(7, ""));
        EXPECT_EQ(OnlySent().data, pk::Ack(7)) << "each repeat of the final block, as in lock-step";
    }
    world.Advance(1000);
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_EQ(Contents("down.bin"), content.substr(0, 60));
}

TEST_F(OptionsTest, TheTimerFollowsTheRoundTripAndGivesUpOnlyAfter18Seconds)
{
    struct Case {
        const char* what;
        std::int64_t roundTripMs;
        std::int64_t firstRepeatAfterMs;
    };
    // A fast peer: the shortest period. A slow one: its round trip and more.
    const Case cases[] = {{"fast", 10, 200}, {"slow", 1000, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writer = TFTP_Writer::Create();
        StartSending(pk::Pattern(5000));
        world.Advance(c.roundTripMs);
        FromServer(*writer, ServerPort, OptionAck({{"blksize", "1000"}, {"windowsize", "2"}}));
        EXPECT_EQ(Blocks(Sent()), (std::vector<int>{1, 2}));
        const std::int64_t sentAt = world.Now();
        std::vector<std::int64_t> repeats;
        while (writer->GetStage() == TransferStage::Running && world.Now() - sentAt < 30000) {
            world.Advance(10);
            for (const auto& d : Sent()) {
                repeats.push_back(d.atMs - sentAt);
            }
        }
        ASSERT_GE(repeats.size(), 4u);
        EXPECT_GE(repeats[0], c.firstRepeatAfterMs);
        EXPECT_LE(repeats[0], 3000);
        EXPECT_EQ(repeats[1], repeats[0]) << "the window goes again as a whole";
        EXPECT_EQ(repeats[2] - repeats[0], std::min<std::int64_t>(2 * repeats[0], 3000))
            << "then after a doubled period";
        EXPECT_EQ(writer->TerminationErrorString(), "No response from server.");
        EXPECT_GE(world.Now() - sentAt, 18000);
        EXPECT_LT(world.Now() - sentAt, 18000 + 3000);
    }
}

class WindowedBulkTest : public SimTransferFixture {
protected:
    testsupport::ScriptedTftpServer server{world, ServerIP};
    std::size_t sent = 0;

    void RunToTheEnd(const TFTP_Base& transfer)
    {
        SimTransferFixture::RunToTheEnd(transfer, 100, [this](const sim::SentDatagram&) { ++sent; });
    }
};

TEST_F(WindowedBulkTest, SmallBlocksRollOverAndALossyNetworkLosesNothingBothWays)
{
    // 8-byte blocks take the block number past 65535 in half a megabyte.
    server.GrantOptions(8, 16);
    world.SetLatency(2);
    const std::string upload = pk::Pattern(70000 * 8 + 3, 3);
    const std::string download = pk::Pattern(70000 * 8 + 5, 5);
    server.SetFile("down.bin", download);

    auto writer = TFTP_Writer::Create();
    auto reader = TFTP_Reader::Create();
    writer->SetNegotiateOptions(true);
    reader->SetNegotiateOptions(true);
    ASSERT_TRUE(writer->StartTransfer(LocalFile("up.bin", upload), ServerIP, "", 0));
    ASSERT_TRUE(reader->StartTransfer(LocalFile("down.bin"), ServerIP, "", 0));
    // The loss starts once both have their options: a request lost twice
    // rightly goes plain, and which one the draws hit would depend on the
    // other transfer's traffic.
    for (int step = 0; step < 100 && (writer->BlockSize() != 8 || reader->WindowSize() != 16); ++step) {
        world.Advance(1);
    }
    world.SetDropRate(0.05, 20261212);
    RunToTheEnd(*writer);
    RunToTheEnd(*reader);

    ASSERT_EQ(writer->GetStage(), TransferStage::Succeeded) << writer->TerminationErrorString();
    ASSERT_EQ(reader->GetStage(), TransferStage::Succeeded) << reader->TerminationErrorString();
    EXPECT_EQ(writer->BlockSize(), 8);
    EXPECT_EQ(reader->WindowSize(), 16);
    EXPECT_TRUE(server.File("up.bin") == upload) << "byte for byte";
    EXPECT_TRUE(Contents("down.bin") == download) << "byte for byte";
    // 70 001 blocks up, about 70 001 / 16 ACKs down: losses cost repeats of
    // windows, never a multiplication.
    EXPECT_LT(sent, 2u * (70001 + 70001 / 16)) << "no traffic storm";
}

TEST_F(OptionsTest, RepeatedAcksSendNothingNewAndALossAtMostOnceARoundTrip)
{
    SendInWindowsOf4();
    for (int i = 0; i < 5; ++i) {
        FromServer(*writer, ServerPort, pk::Ack(0));  // ACK 0 repeated after the OACK
    }
    EXPECT_TRUE(Sent().empty());
    world.Advance(20);
    FromServer(*writer, ServerPort, pk::Ack(4));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{5, 6, 7, 8}));

    // The window's last ACK repeated: within a round trip of block 5's
    // sending (20 ms, its variation and a margin) it is only a duplicate;
    // later it shows block 5 lost, and the window goes again once; the next
    // repeat must wait twice as long.
    std::vector<int> sentAfter;
    for (const int laterMs : {2, 8, 60, 10, 20, 40}) {
        world.Advance(laterMs);
        FromServer(*writer, ServerPort, pk::Ack(4));
        sentAfter.push_back(static_cast<int>(Sent().size()));
    }
    EXPECT_EQ(sentAfter, (std::vector<int>{0, 0, 4, 0, 0, 0}));
}

TEST_F(OptionsTest, AnAckThatLeavesOutABlockSendsItAgainOnceItsRoundTripHasPassed)
{
    SendInWindowsOf4();
    world.Advance(20);
    // Block 3 lost: the receiver acknowledges 2 when block 4 arrives, about
    // a round trip after block 3 went. Unless block 3 is acknowledged
    // meanwhile, it goes again with the rest when its round trip has
    // surely passed; nothing new goes before.
    FromServer(*writer, ServerPort, pk::Ack(2));
    world.Advance(20);
    EXPECT_TRUE(Sent().empty());
    world.Advance(100);
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{3, 4}));
    FromServer(*writer, ServerPort, pk::Ack(4));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{5, 6, 7, 8}));

    // A receiver that acknowledges before its window is full, without a
    // loss, shows it once; from then on its ACKs move the window on.
    world.Advance(20);
    FromServer(*writer, ServerPort, pk::Ack(6));
    EXPECT_TRUE(Sent().empty());
    FromServer(*writer, ServerPort, pk::Ack(7));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{9, 10, 11}));
    FromServer(*writer, ServerPort, pk::Ack(8));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{12}));
}

TEST_F(OptionsTest, AnAckThatMovesTheWindowOnSendsEachBlockOnceAtMostAWindow)
{
    SendInWindowsOf4();
    world.Advance(20);
    // A receiver that acknowledges before its window is full.
    FromServer(*writer, ServerPort, pk::Ack(2));
    FromServer(*writer, ServerPort, pk::Ack(3));
    FromServer(*writer, ServerPort, pk::Ack(4));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{5, 6, 7, 8}));
    world.Advance(150);
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{5, 6, 7, 8})) << "the loss check sends the window again";
    // Long after, an ACK short of the last block sent moves the window on:
    // blocks 9 and 10 are new, 7 and 8 may be presumed lost, but no block
    // goes twice for it and no more than a window goes.
    FromServer(*writer, ServerPort, pk::Ack(6));
    const auto blocks = Blocks(Sent());
    EXPECT_LE(blocks.size(), 4u);
    EXPECT_EQ(std::set<int>(blocks.begin(), blocks.end()).size(), blocks.size()) << "a block sent twice at once";
}

TEST_F(OptionsTest, RepeatedAcksWithoutProgressEndTheTransferAfter18Seconds)
{
    StartSending(pk::Pattern(409 * 1468));
    FromServer(*writer, ServerPort, OptionAck({{"blksize", "1468"}, {"windowsize", "64"}}));
    const std::int64_t progressAt = world.Now();
    std::size_t data = Sent().size();
    while (writer->GetStage() == TransferStage::Running && world.Now() < progressAt + 25000) {
        world.Advance(50);
        FromServer(*writer, ServerPort, pk::Ack(0));
        data += Sent().size();
    }
    EXPECT_EQ(writer->TerminationErrorString(), "No response from server.");
    EXPECT_LE(world.Now(), progressAt + 18000 + 50);
    // Each repeat, by an expiry or by the ACKs, waits twice as long as the
    // one before, up to 3 s: a few dozen windows, not hundreds.
    EXPECT_LT(data, 20u * 64u);
}

TEST_F(OptionsTest, StopInTheMiddleOfAWindowTellsTheServerOnceAndSendsNothingMore)
{
    StartSending(pk::Pattern(40 * 100));
    FromServer(*writer, ServerPort, OptionAck({{"blksize", "100"}, {"windowsize", "8"}}));
    EXPECT_EQ(Blocks(Sent()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    writer->Stop();
    EXPECT_EQ(OnlySent().data, pk::Error(0, "Transfer stopped by the user"));
    FromServer(*writer, ServerPort, pk::Ack(4));
    FromServer(*writer, ServerPort, pk::Ack(8));
    world.Advance(20000);
    EXPECT_TRUE(Sent().empty()) << "no block after the stop, no repeat";
    EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
}

TEST_F(OptionsTest, AfterALossALargeWindowGoesInBurstsAfterTheMissingBlockAlone)
{
    // Block 6 lost: once the loss is shown, block 6 goes alone (the
    // receiver takes it in order, silently), then the rest in bursts, one
    // sending at a time, each a moment apart.
    SendAndLoseBlock6(16);
    const auto sendings = NextSendings(4);
    ASSERT_EQ(sendings.size(), 4u);
    EXPECT_EQ(sendings[0], (std::vector<int>{6}));
    int next = 7;
    for (std::size_t i = 1; i < sendings.size(); ++i) {
        EXPECT_EQ(sendings[i].size(), static_cast<std::size_t>(TFTP_WindowPacer::Burst));
        EXPECT_EQ(sendings[i].front(), next);
        next = sendings[i].back() + 1;
    }
    // A receiver that holds everything answers the first ACK it owes with
    // its last block: nothing goes twice for it, and pacing goes on.
    FromServer(*writer, ServerPort, pk::Ack(next - 1));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OptionsTest, APollAnsweredShortOfTheLastBlockSentShowsThatBlockLost)
{
    // After the probe and three bursts, the window's last burst goes with a
    // poll: the block before the last one sent, again (the last one again
    // could pass for a duplicate).
    SendAndLoseBlock6(16);
    const auto sendings = NextSendings(5);
    ASSERT_EQ(sendings.size(), 5u);
    EXPECT_EQ(sendings[4], (std::vector<int>{17, 19, 20, 21}));
    // The answer names block 17: block 18 was lost, and goes alone next.
    FromServer(*writer, ServerPort, pk::Ack(17));
    const auto after = NextSendings(1);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], (std::vector<int>{18}));
}

TEST_F(OptionsTest, AReceiverSilentPastAGapWhoseAckWasLostGetsTheBlockItLacks)
{
    // The receiver acknowledged the gap at 6 and took block 6 when it came
    // again, then lost block 20 and its ACK of 19: from then on it answers
    // nothing but block 20, as atftpd does. The sender must go past the
    // blocks it sent before to find it, however often it asks.
    SendAndLoseBlock6(32);
    int twentySent = 0;
    std::size_t sent = 0;
    for (int ms = 0; ms < 3000 && twentySent < 1; ++ms) {
        world.Advance(1);
        for (const int block : Blocks(Sent())) {
            ++sent;
            twentySent += block == 20 ? 1 : 0;
        }
    }
    EXPECT_EQ(twentySent, 1) << "block 20 goes again within 3 s";
    EXPECT_LT(sent, 64u) << "at most a window or two on the way";
}

class WindowedFaultsTest : public WindowedBulkTest {
protected:
    static constexpr std::size_t Blocks = 600;
    const std::string upload = pk::Pattern(Blocks * 100 - 1, 3);
    std::size_t data = 0;

    void Send()
    {
        auto writer = TFTP_Writer::Create();
        writer->SetNegotiateOptions(true);
        ASSERT_TRUE(writer->StartTransfer(LocalFile("up.bin", upload), ServerIP, "", 0));
        SimTransferFixture::RunToTheEnd(
            *writer, 10, [this](const sim::SentDatagram& d) { data += d.data.substr(0, 2) == "\x00\x03"s ? 1 : 0; });
        ASSERT_EQ(writer->GetStage(), TransferStage::Succeeded) << writer->TerminationErrorString();
        EXPECT_TRUE(server.File("up.bin") == upload) << "byte for byte";
    }
};

TEST_F(WindowedFaultsTest, EveryBlockGoesOnceToAServerThatAcknowledgesEachBlock)
{
    server.GrantOptions(100, 16);
    server.AcknowledgeEveryBlock(true);
    world.SetLatency(5);
    Send();
    EXPECT_EQ(data, Blocks);
}

TEST_F(WindowedFaultsTest, AWindowOf64UnderLossDuplicatesAndReorderingCostsLessThanTheFileAgain)
{
    // The loopback relay's faults (5 % of datagrams lost, sent twice and
    // held back, each way) against three kinds of receiver: one that
    // acknowledges every block out of order, one that acknowledges a gap
    // once and then waits in silence for the missing block, and one that
    // acknowledges every block.
    struct Receiver {
        const char* what;
        bool gapOnce;
        bool everyBlock;
    };
    for (const auto& receiver :
         {Receiver{"every block out of order acknowledged", false, false},
          Receiver{"a gap acknowledged once", true, false}, Receiver{"every block acknowledged", false, true}}) {
        SCOPED_TRACE(receiver.what);
        data = 0;
        server.GrantOptions(100, 64);
        server.AcknowledgeGapOnce(receiver.gapOnce);
        server.AcknowledgeEveryBlock(receiver.everyBlock);
        testsupport::FaultSettings faults;
        faults.lossRate = faults.duplicateRate = faults.reorderRate = 0.05;
        faults.seed = 20261214;
        world.SetFaults(faults);
        Send();
        EXPECT_LE(data, 2 * Blocks);
    }
}

TEST_F(WindowedFaultsTest, DuplicatesAloneCostAlmostNothingAndLossesLessThanTheFileAgain)
{
    struct Case {
        const char* what;
        double loss;
        double duplicates;
        double mostDataPerBlock;
    };
    const Case cases[] = {{"duplicates only", 0.0, 0.05, 1.05}, {"loss, duplicates, reordering", 0.05, 0.05, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data = 0;
        server.GrantOptions(100, 16);
        world.SetLatency(5);
        world.SetDropRate(c.loss, 20261213);
        world.SetDuplicateRate(c.duplicates, 3);
        Send();
        EXPECT_LE(static_cast<double>(data), c.mostDataPerBlock * Blocks);
    }
}

}  // namespace
}  // namespace ostrel
