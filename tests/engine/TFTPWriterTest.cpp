// Sending a file, with the test playing the server in the simulation.

#include "SimTransferFixture.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using namespace std::string_literals;

class WriterTest : public SimTransferFixture {
protected:
    // Each table-driven test replaces this with a fresh writer per case, so no block count, stage
    // or port carries over from one case to the next; Start always uses whatever this holds.
    std::shared_ptr<TFTP_Writer> writer = TFTP_Writer::Create();

    // Starts sending `content` as "up.bin"; the write request is taken.
    void Start(const std::string& content)
    {
        // The write request goes to port 69 on the server address. An ASSERT inside this void
        // helper only returns from Start, so the calling test keeps running after a failure here.
        ASSERT_TRUE(writer->StartTransfer(LocalFile("up.bin", content), ServerIP, "", 0));
        const auto request = OnlySent();
        // Opcode 2 is a TFTP write request, sent in "octet" (binary) mode.
        EXPECT_EQ(request.data, pk::Request(2, "up.bin", "octet"));
        EXPECT_EQ(request.toPort, 69);
    }
};

TEST_F(WriterTest, SendsEachSizeClassInBlocksOf512)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> payloads;
    };
    // The sizes sit on block boundaries. A length that is a multiple of 512 needs an extra empty
    // DATA block to mark the end: 0 bytes gives one empty block, 512 gives 512 then 0, and 1500
    // gives 512 + 512 + 476.
    const Case cases[] = {
        {0, {0}},
        {512, {512, 0}},
        {513, {512, 1}},
        {1500, {512, 512, 476}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        writer = TFTP_Writer::Create();
        const std::string content = pk::Pattern(c.size);
        Start(content);
        // No block is counted until the server's ACK 0 answers the request.
        EXPECT_EQ(writer->GetLastBlock(), 0);

        std::string delivered;
        // Each ACK n from the server draws DATA n+1, so ACK 0 is the reply to the write request
        // itself.
        for (std::size_t block = 0; block < c.payloads.size(); ++block) {
            FromServer(*writer, ServerPort, pk::Ack(block));
            const auto data = OnlySent();
            EXPECT_EQ(data.toPort, ServerPort);
            EXPECT_EQ(data.data.substr(0, 4), pk::Data(block + 1));
            EXPECT_EQ(data.data.size() - 4, c.payloads[block]);
            delivered += data.data.substr(4);
            EXPECT_EQ(writer->GetLastBlock(), static_cast<std::int64_t>(block + 1));
            // A payload shorter than 512 bytes, including an empty one, is the final block. The
            // stage stays FinalBlock until that block's ACK arrives.
            const bool last = block + 1 == c.payloads.size();
            EXPECT_EQ(writer->GetStage(), last ? TransferStage::FinalBlock : TransferStage::Running);
        }
        // The ACK of the last block ends the transfer and sends nothing in reply.
        FromServer(*writer, ServerPort, pk::Ack(c.payloads.size()));
        EXPECT_EQ(writer->GetStage(), TransferStage::Succeeded);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(delivered, content);
        // Thirty seconds of simulated time would set off any retransmission timer still armed
        // after success.
        world.Advance(30000);
        EXPECT_TRUE(Sent().empty()) << "no timer after the end";
    }
}

TEST_F(WriterTest, LearnsTheServerPortAndTurnsAwayStrangers)
{
    Start(pk::Pattern(2000));
    // The source port of the first ACK becomes the target port, replacing port 69 for the rest of
    // the transfer.
    FromServer(*writer, ServerPort, pk::Ack(0));
    EXPECT_EQ(OnlySent().data.substr(0, 4), pk::Data(1));
    EXPECT_EQ(writer->TargetPort(), ServerPort);

    // The awaited ACK from another port of the server: ERROR 5 there,
    // nothing else changes.
    FromServer(*writer, ServerPort + 1, pk::Ack(1));
    // Only the stranger port gets the ERROR, with code 5 and its text ended by a NUL byte.
    const auto error = OnlySent();
    EXPECT_EQ(error.toPort, ServerPort + 1);
    EXPECT_EQ(error.data,
              "\x00\x05\x00\x05"s
              "Unknown transfer ID.\x00"s);
    EXPECT_EQ(writer->GetLastBlock(), 1);
    EXPECT_EQ(writer->GetStage(), TransferStage::Running);

    // The real server's ACK still moves the transfer on.
    FromServer(*writer, ServerPort, pk::Ack(1));
    const auto data = OnlySent();
    EXPECT_EQ(data.toPort, ServerPort);
    EXPECT_EQ(data.data.substr(0, 4), pk::Data(2));
}

TEST_F(WriterTest, IgnoresOtherAddressesAndPacketsASenderDoesNotAwait)
{
    Start(pk::Pattern(2000));
    // A packet from another host is dropped silently. A stranger port on the server's own address
    // is answered with ERROR 5 instead.
    world.Inject(OtherIP, ServerPort, writer->MyPort(), pk::Ack(0));
    world.Inject(OtherIP, ServerPort, writer->MyPort(), pk::Error(1, "File not found."));
    // A sender never waits for DATA or a request, and ACK 5 names a block not yet sent, so each of
    // these is ignored without a reply.
    FromServer(*writer, ServerPort, pk::Data(1, "x"));
    FromServer(*writer, ServerPort, pk::Request(1, "up.bin", "octet"));
    FromServer(*writer, ServerPort, "\x00\x09\x00\x00"s);
    FromServer(*writer, ServerPort, pk::Ack(5));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(writer->GetLastBlock(), 0);
    EXPECT_EQ(writer->GetStage(), TransferStage::Running);
    // The timer runs on: the request is repeated on schedule.
    world.Advance(3000);
    EXPECT_EQ(OnlySent().data, pk::Request(2, "up.bin", "octet"));
}

TEST_F(WriterTest, DuplicatesStraysAndMalformedPacketsNeitherStormNorCountRetries)
{
    const std::string content = pk::Pattern(5000);
    Start(content);
    // ACKs 0 to 2 leave DATA 3 outstanding and the writer waiting for ACK 3.
    for (int block = 0; block < 3; ++block) {
        FromServer(*writer, ServerPort, pk::Ack(block));
    }
    // Drains the three DATA packets so that only what the strays cause is left to check.
    Sent();
    const std::string error5 = pk::Error(5, "Unknown transfer ID.");
    // Each entry holds the reply it should draw. Only a packet from the server address on an
    // unlearned port gets ERROR 5, and an ERROR from such a port gets no answer.
    const std::vector<Stray> strays = {
        {"a duplicate of the last ACK", ServerIP, ServerPort, pk::Ack(2), ""},
        {"an earlier ACK", ServerIP, ServerPort, pk::Ack(0), ""},
        {"an ACK of a block never sent", ServerIP, ServerPort, pk::Ack(9), ""},
        {"DATA", ServerIP, ServerPort, pk::Data(3, "x"), ""},
        {"a request", ServerIP, ServerPort, pk::Request(2, "up.bin", "octet"), ""},
        {"the awaited ACK from another port", ServerIP, ServerPort + 1, pk::Ack(3), error5},
        {"ACK 0 from a second server port", ServerIP, ServerPort + 9, pk::Ack(0), error5},
        {"a wrong block from another port", ServerIP, ServerPort + 1, pk::Ack(9), error5},
        {"an ERROR from another port", ServerIP, ServerPort + 1, pk::Error(0, "not yours"), ""},
        {"the awaited ACK from another address", OtherIP, ServerPort, pk::Ack(3), ""},
        {"an ACK of three bytes", ServerIP, ServerPort, "\x00\x04\x00"s, ""},
        {"an ACK of five bytes", ServerIP, ServerPort, pk::Ack(3) + "x", ""},
        {"an opcode with its high byte set", ServerIP, ServerPort, "\x01\x04\x00\x03"s, ""},
        {"an ERROR of three bytes", ServerIP, ServerPort, "\x00\x05\x00"s, ""},
        {"an empty packet", ServerIP, ServerPort, "", ""},
    };
    // The packet expected to repeat on expiry is DATA block 3, which carries bytes 1024 to 1535 of
    // the content.
    ExpectOnlyExpiriesRepeat(*writer, 0, "\x00\x03\x00\x03"s + content.substr(1024, 512), strays);
}

TEST_F(WriterTest, TheAwaitedAckStillMovesTheTransferOnAfterStrays)
{
    Start(pk::Pattern(2000));
    FromServer(*writer, ServerPort, pk::Ack(0));
    Sent();
    // A stale ACK 0 from a second port is still answered with ERROR 5, because the port alone
    // decides that.
    FromServer(*writer, ServerPort + 9, pk::Ack(0));
    EXPECT_EQ(OnlySent().data, pk::Error(5, "Unknown transfer ID."));
    // A duplicate ACK 0 from the real port draws nothing, so duplicates cannot start a resend
    // storm.
    FromServer(*writer, ServerPort, pk::Ack(0));
    EXPECT_TRUE(Sent().empty());
    FromServer(*writer, ServerPort, pk::Ack(1));
    const auto data = OnlySent();
    EXPECT_EQ(data.toPort, ServerPort);
    EXPECT_EQ(data.data.substr(0, 4), pk::Data(2));
}

TEST_F(WriterTest, AThreeBytePacketIsNotTheFinalAck)
{
    // 256 blocks: the final ACK is 256, which a 3-byte "00 04 01" would read
    // as if its missing byte were 0.
    Start(pk::Pattern(255 * 512 + 10));
    // 255 × 512 + 10 bytes makes 255 full blocks and a 10-byte block 256. After ACK 255 the short
    // DATA 256 is outstanding.
    for (int block = 0; block < 256; ++block) {
        FromServer(*writer, ServerPort, pk::Ack(block));
    }
    Sent();
    ASSERT_EQ(writer->GetStage(), TransferStage::FinalBlock);
    FromServer(*writer, ServerPort, "\x00\x04\x01"s);
    EXPECT_EQ(writer->GetStage(), TransferStage::FinalBlock);
    FromServer(*writer, ServerPort, pk::Ack(256));
    EXPECT_EQ(writer->GetStage(), TransferStage::Succeeded);
}

TEST_F(WriterTest, AServerErrorFromAnyPortEndsTheTransferWithItsBytes)
{
    // The non-ASCII bytes and the markup check that the error text is kept byte for byte.
    const std::string text = "disk \xFF\x01<b>full</b>"s;
    Start("abc");
    // Port 7777 is neither port 69 nor a learned port, yet an ERROR from it still ends the
    // transfer.
    FromServer(*writer, 7777, pk::Error(3, text));
    EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(writer->TerminationErrorCode(), 3);
    EXPECT_EQ(writer->TerminationErrorString(), text);
    EXPECT_TRUE(Sent().empty()) << "nothing is sent back";
}

TEST_F(WriterTest, OnlyRegularFilesAreSentAndOpeningNeverBlocks)
{
    std::filesystem::create_directory(dir / "folder");
    // Opening a FIFO for reading waits for a writer unless told not to:
    // without that, this test would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A directory, a FIFO and a character device: none of them is a regular file.
    const FolderItemPtr files[] = {LocalFile("folder"), LocalFile("fifo"), std::make_shared<FolderItem>("/dev/null")};
    for (const auto& file : files) {
        SCOPED_TRACE(file->Path());
        writer = TFTP_Writer::Create();
        EXPECT_FALSE(writer->StartTransfer(file, ServerIP, "", 0));
        EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
        // Code 0 with a local message marks a local refusal, made before any socket is bound or
        // any timer created.
        EXPECT_EQ(writer->TerminationErrorCode(), 0);
        EXPECT_EQ(writer->TerminationErrorString(), "Couldn't open file: only regular files can be sent");
        EXPECT_TRUE(Sent().empty()) << "the server never hears of it";
        EXPECT_TRUE(world.BoundPorts().empty());
        EXPECT_EQ(writer->MyTimer(), nullptr);
    }
}

TEST_F(WriterTest, AFileThatShrinksWhileSentFailsAndTellsTheServer)
{
    // Larger than the stream reads ahead, so the cut is met while sending.
    const std::string content = pk::Pattern(64 * 1024);
    Start(content);
    // The file is cut to 20000 bytes after the write request has gone out.
    std::filesystem::resize_file(dir / "up.bin", 20000);
    std::string delivered;
    // 64 KiB is 128 blocks, so the limit of 200 only ends the loop if the writer never notices the
    // cut.
    for (int block = 0; writer->GetStage() == TransferStage::Running && block < 200; ++block) {
        FromServer(*writer, ServerPort, pk::Ack(block));
        for (const auto& d : Sent()) {
            if (d.data.substr(0, 2) == "\x00\x03"s) {
                EXPECT_EQ(d.data.size(), 516u) << "no short block: the server must not take it as the end";
                delivered += d.data.substr(4);
            } else {
                EXPECT_EQ(d.data, pk::Error(0, "The file became shorter while it was being sent"));
                EXPECT_EQ(d.toPort, ServerPort);
            }
        }
    }
    EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(writer->TerminationErrorCode(), 0);
    EXPECT_EQ(writer->TerminationErrorString(), "The file became shorter while it was being sent");
    // Only full blocks go out, so what arrived is a prefix of the original content and shorter
    // than the new 20000-byte size.
    EXPECT_EQ(delivered, content.substr(0, delivered.size()));
    EXPECT_LT(delivered.size(), 20000u);
}

TEST_F(WriterTest, AMissingFileCannotBeOpened)
{
    // A missing file fails at once with the bare message, and no port is bound.
    EXPECT_FALSE(writer->StartTransfer(LocalFile("absent.bin"), ServerIP, "", 0));
    EXPECT_EQ(writer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(writer->TerminationErrorString(), "Couldn't open file");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world.BoundPorts().empty());
}

}  // namespace
}  // namespace ostrel
