// Receiving a file, with the test playing the server in the simulation.

#include "SimTransferFixture.h"

#include <sys/resource.h>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using namespace std::string_literals;

// Fixture for the receiving side: the test plays the server through the simulated world, which
// records each datagram the reader sends. Tests that loop replace reader so that each pass starts
// from a fresh transfer.
class ReaderTest : public SimTransferFixture {
protected:
    std::shared_ptr<TFTP_Reader> reader = TFTP_Reader::Create();

    // Starts receiving into "down.bin"; the read request is taken.
    void Start()
    {
        ASSERT_TRUE(reader->StartTransfer(LocalFile("down.bin"), ServerIP, "", 0));
        const auto request = OnlySent();
        // The read request goes to port 69; every later packet goes to the port the server answers
        // from.
        EXPECT_EQ(request.data, pk::Request(1, "down.bin", "octet"));
        EXPECT_EQ(request.toPort, 69);
        // Reads 1 before any DATA arrives: the value is the block awaited next, as Serve's check
        // of block + 1 after each ACK also shows.
        EXPECT_EQ(reader->GetLastBlock(), 1);
    }

    // Serves `content` as blocks 1..n from ServerPort, checking each ACK.
    void Serve(const std::string& content)
    {
        // size / 512 + 1 blocks, so a size that is a whole multiple of 512 gets an empty final
        // block to mark the end. 0 bytes gives one empty block, 512 gives two (512 + 0), 513 gives
        // two (512 + 1), and 1500 gives three (512 + 512 + 476). The start offset (blocks - 1) *
        // 512 never passes the size, so substr never throws.
        const std::size_t blocks = content.size() / 512 + 1;
        for (std::size_t block = 1; block <= blocks; ++block) {
            FromServer(*reader, ServerPort, pk::Data(block, content.substr((block - 1) * 512, 512)));
            const auto ack = OnlySent();
            EXPECT_EQ(ack.data, pk::Ack(block));
            EXPECT_EQ(ack.toPort, ServerPort);
            // After each ACK the awaited block moves one past the block just stored.
            EXPECT_EQ(reader->GetLastBlock(), static_cast<std::int64_t>(block + 1));
        }
    }

    std::string Listing() const { return dir.Listing(); }
};

TEST_F(ReaderTest, ReceivesEachSizeClassAndLingersBeforeSucceeding)
{
    for (const std::size_t size : {0, 512, 513, 1500}) {
        SCOPED_TRACE(size);
        // Replaced on each pass so that no stage or block count carries over between sizes.
        reader = TFTP_Reader::Create();
        const std::string content = pk::Pattern(size);
        Start();
        Serve(content);
        // After the final ACK the reader stays in FinalBlock for 3000 ms. At 2999 ms it is still
        // waiting, and the next millisecond ends the wait.
        EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
        world.Advance(2999);
        EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
        world.Advance(1);
        EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
        EXPECT_TRUE(Sent().empty()) << "the end sends nothing more";
        EXPECT_EQ(Contents("down.bin"), content);
        EXPECT_EQ(Listing(), "down.bin") << "no temporary file is left";
    }
}

TEST_F(ReaderTest, WithoutTheFinalWaitItSucceedsAsTheFinalAckGoesWithTheFileInPlace)
{
    // The existing content shows that, without the wait, the received file replaces it as soon as
    // the final ACK goes out.
    LocalFile("down.bin", "previous");
    reader->SetFinalWait(false);
    Start();
    const std::string content = pk::Pattern(700);
    Serve(content);
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded) << "no wait after the final ACK";
    EXPECT_EQ(Contents("down.bin"), content);
    EXPECT_EQ(Listing(), "down.bin") << "no temporary file is left";
    // A long advance with nothing sent shows no timer is left running.
    world.Advance(10000);
    EXPECT_TRUE(Sent().empty()) << "nothing follows";
}

TEST_F(ReaderTest, WhileLingeringARepeatedFinalBlockIsAcknowledgedAgain)
{
    Start();
    // Block 1 is full, so the 3-byte block 2 is final; it arrives at 1000 ms, which starts the
    // wait.
    FromServer(*reader, ServerPort, pk::Data(1, std::string(512, 'a')));
    Sent();
    world.Advance(1000);
    FromServer(*reader, ServerPort, pk::Data(2, "end"));
    EXPECT_EQ(OnlySent().data, pk::Ack(2));
    // The server's copy of the final ACK was lost: it repeats the block,
    // and each repeat is acknowledged again while the wait runs to its end.
    for (int repeat = 0; repeat < 3; ++repeat) {
        // Repeats arrive at 1900, 2800 and 3700 ms. Each is acknowledged again while the stage
        // stays FinalBlock.
        world.Advance(900);
        FromServer(*reader, ServerPort, pk::Data(2, "end"));
        EXPECT_EQ(OnlySent().data, pk::Ack(2));
        EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
    }
    // Moves the clock to 3999 ms, one short of 3000 ms after the final block. The step to 4000
    // then succeeding proves the repeats did not restart the wait.
    world.Advance(1000 + 3000 - 1 - world.Now());
    EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock) << "the wait counts from the final block";
    world.Advance(1);
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Contents("down.bin"), std::string(512, 'a') + "end");
}

TEST_F(ReaderTest, WhileLingeringTheBlockAfterTheLastEndsTheWait)
{
    Start();
    FromServer(*reader, ServerPort, pk::Data(1, "end"));
    Sent();
    // An empty DATA numbered one past the final block ends the wait at once. The stage turns
    // Succeeded and that block is not acknowledged.
    FromServer(*reader, ServerPort, pk::Data(2));
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_TRUE(Sent().empty()) << "no further ACK";
    EXPECT_EQ(Contents("down.bin"), "end");
}

TEST_F(ReaderTest, WhileLingeringAStrangerIsTurnedAwayAndAnErrorStillFails)
{
    // Old content that must survive a failure during the wait: the received file has not yet
    // replaced it.
    LocalFile("down.bin", "previous");
    Start();
    FromServer(*reader, ServerPort, pk::Data(1, "short"));
    Sent();
    // A packet from another port gets error 5 sent back to that port, while the transfer carries
    // on.
    FromServer(*reader, ServerPort + 1, pk::Data(2));
    EXPECT_EQ(OnlySent().data, pk::Error(5, "Unknown transfer ID."));
    EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);

    // An ERROR from the server's own port still fails the transfer after the final ACK.
    FromServer(*reader, ServerPort, pk::Error(0, "changed my mind"));
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    EXPECT_EQ(reader->TerminationErrorString(), "changed my mind");
    EXPECT_EQ(Contents("down.bin"), "previous");
    EXPECT_EQ(Listing(), "down.bin");
}

TEST_F(ReaderTest, LearnsTheServerPortFromBlock1AndTurnsAwayStrangers)
{
    Start();
    // Block 1 comes from 4000 rather than ServerPort. The reader adopts whatever port sends block
    // 1, and TargetPort reports it.
    FromServer(*reader, 4000, pk::Data(1, std::string(512, 'a')));
    EXPECT_EQ(OnlySent().toPort, 4000);
    EXPECT_EQ(reader->TargetPort(), 4000);

    FromServer(*reader, 4001, pk::Data(2, "stranger"));
    const auto error = OnlySent();
    EXPECT_EQ(error.toPort, 4001);
    EXPECT_EQ(error.data,
              "\x00\x05\x00\x05"s
              "Unknown transfer ID.\x00"s);
    // The stranger's block is dropped, so the awaited block is still 2.
    EXPECT_EQ(reader->GetLastBlock(), 2) << "block 2 is neither acknowledged nor stored";

    // Retransmissions go to the learned port.
    world.Advance(3000);
    const auto repeat = OnlySent();
    EXPECT_EQ(repeat.toPort, 4000);
    EXPECT_EQ(repeat.data, pk::Ack(1));

    FromServer(*reader, 4000, pk::Data(2, "real"));
    EXPECT_EQ(OnlySent().data, pk::Ack(2));
    // Passing the final wait moves the file into place before its contents are read.
    world.Advance(3000);
    EXPECT_EQ(Contents("down.bin"), std::string(512, 'a') + "real");
}

TEST_F(ReaderTest, DuplicatesStraysAndMalformedPacketsNeitherStormNorCountRetries)
{
    Start();
    FromServer(*reader, ServerPort, pk::Data(1, std::string(512, 'a')));
    FromServer(*reader, ServerPort, pk::Data(2, std::string(512, 'b')));
    // Two full blocks leave the reader awaiting block 3, with ACK 2 as its last answer; Sent
    // clears what went out so far.
    Sent();
    const std::string error5 = pk::Error(5, "Unknown transfer ID.");
    // Each stray gives the sender's address, port, packet and expected reply, or empty for none.
    // Only a repeat of the last block earns an ACK. Another port gets error 5, except for an ERROR
    // or an oversized block from that port. Another address and malformed packets get nothing.
    const std::vector<Stray> strays = {
        {"a repeat of the last block", ServerIP, ServerPort, pk::Data(2, std::string(512, 'b')), pk::Ack(2)},
        {"an earlier block", ServerIP, ServerPort, pk::Data(1, std::string(512, 'a')), ""},
        {"a block ahead", ServerIP, ServerPort, pk::Data(5, "ahead"), ""},
        {"an ACK", ServerIP, ServerPort, pk::Ack(3), ""},
        {"the awaited block from another port", ServerIP, ServerPort + 1, pk::Data(3, "x"), error5},
        {"block 1 from a second server port", ServerIP, ServerPort + 9, pk::Data(1, "x"), error5},
        {"a wrong block from another port", ServerIP, ServerPort + 1, pk::Data(9, "x"), error5},
        {"an ERROR from another port", ServerIP, ServerPort + 1, pk::Error(0, "not yours"), ""},
        {"a block too large from another port", ServerIP, ServerPort + 1, pk::Data(3, std::string(600, 'x')), ""},
        {"the awaited block from another address", OtherIP, ServerPort, pk::Data(3, "x"), ""},
        {"DATA of two bytes", ServerIP, ServerPort, "\x00\x03"s, ""},
        {"DATA of three bytes", ServerIP, ServerPort, "\x00\x03\x00"s, ""},
        {"an opcode with its high byte set", ServerIP, ServerPort,
         "\x01\x03\x00\x03"
         "x"s,
         ""},
        {"an ERROR of three bytes", ServerIP, ServerPort, "\x00\x05\x00"s, ""},
    };
    ExpectOnlyExpiriesRepeat(*reader, 0, pk::Ack(2), strays);
    EXPECT_EQ(Listing(), "") << "the partial file is gone";
}

TEST_F(ReaderTest, ABlockLargerThanTheProtocolAllowsEndsTheTransferWithError4)
{
    // From the server's transfer port, and as the first answer.
    for (const int blocksBefore : {2, 0}) {
        SCOPED_TRACE(blocksBefore);
        reader = TFTP_Reader::Create();
        Start();
        for (int block = 1; block <= blocksBefore; ++block) {
            FromServer(*reader, ServerPort, pk::Data(block, std::string(512, 'a')));
        }
        Sent();
        // 596 bytes is past the plain 512-byte limit. Error 4 goes to the sender, the transfer
        // fails with code 4, and nothing is kept, not even the earlier full blocks.
        FromServer(*reader, ServerPort, pk::Data(blocksBefore + 1, std::string(596, 'x')));
        const auto error = OnlySent();
        EXPECT_EQ(error.data, pk::Error(4, "Illegal TFTP operation."));
        EXPECT_EQ(error.toPort, ServerPort);
        EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
        EXPECT_EQ(reader->TerminationErrorCode(), 4);
        EXPECT_EQ(reader->TerminationErrorString(), "The server sent a block larger than 512 bytes");
        EXPECT_EQ(Listing(), "") << "nothing of it is kept";
    }
}

TEST_F(ReaderTest, ATwoBytePacketPastBlock65535IsNotAnEmptyFinalBlock)
{
    // Past block 65535 the awaited wire number is 0, which "00 03" would
    // give if its missing bytes were read as 0: a false success.
    Start();
    const std::string full(512, 'r');
    // 65535 full blocks are what it takes to reach the wrap; the awaited block 65536 then carries
    // wire number 0.
    for (std::int64_t block = 1; block <= 65535; ++block) {
        FromServer(*reader, ServerPort, pk::Data(block, full));
    }
    Sent();
    // The bare opcode is dropped: no ACK goes out and the transfer stays Running.
    FromServer(*reader, ServerPort, "\x00\x03"s);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(reader->GetStage(), TransferStage::Running);
    // The real block 65536 is acknowledged as wire number 0, and being short it is final.
    FromServer(*reader, ServerPort, pk::Data(65536, "end"));
    EXPECT_EQ(OnlySent().data, pk::Ack(0));
    EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
}

TEST_F(ReaderTest, IgnoresOtherAddressesAndPacketsAReceiverDoesNotAwait)
{
    Start();
    // An address other than the server's gets no answer, whether it sends DATA or ERROR.
    world.Inject(OtherIP, ServerPort, reader->MyPort(), pk::Data(1, "x"));
    world.Inject(OtherIP, ServerPort, reader->MyPort(), pk::Error(1, "no"));
    // An ACK, a block ahead and a request from the right port are all ignored, and the awaited
    // block stays 1.
    FromServer(*reader, ServerPort, pk::Ack(1));
    FromServer(*reader, ServerPort, pk::Data(2, "ahead"));
    FromServer(*reader, ServerPort, pk::Request(2, "down.bin", "octet"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(reader->GetLastBlock(), 1);
    EXPECT_EQ(reader->GetStage(), TransferStage::Running);
}

TEST_F(ReaderTest, AFailedReceiveLeavesAnExistingFileAsItWas)
{
    LocalFile("down.bin", "keep me");
    Start();
    EXPECT_EQ(Contents("down.bin"), "keep me") << "untouched while receiving";
    // The server's ERROR becomes the termination reason, with its code and text as sent.
    FromServer(*reader, ServerPort, pk::Error(1, "File not found"));
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    EXPECT_EQ(reader->TerminationErrorCode(), 1);
    EXPECT_EQ(reader->TerminationErrorString(), "File not found");
    EXPECT_EQ(Contents("down.bin"), "keep me");
    EXPECT_EQ(Listing(), "down.bin");
}

TEST_F(ReaderTest, ASuccessfulReceiveReplacesAnExistingFile)
{
    // The old file is longer than the new one, so any leftover tail would show: the result must be
    // exactly "new".
    LocalFile("down.bin", std::string(5000, 'o'));
    Start();
    Serve("new");
    world.Advance(3000);
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_EQ(Contents("down.bin"), "new");
    EXPECT_EQ(Listing(), "down.bin");
}

TEST_F(ReaderTest, ATakenTemporaryNameIsLeftAloneAndAnotherIsUsed)
{
    // The temporary name the receive would use is already taken. The reader must pick another and
    // leave this file and its contents alone.
    LocalFile(".down.bin.part", "someone else's");
    Start();
    ASSERT_NE(reader->TemporaryFile(), nullptr);
    EXPECT_NE(reader->TemporaryFile()->Name(), ".down.bin.part");
    Serve("data");
    world.Advance(3000);
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_EQ(Contents("down.bin"), "data");
    EXPECT_EQ(Contents(".down.bin.part"), "someone else's");
    EXPECT_EQ(Listing(), ".down.bin.part down.bin");
}

TEST_F(ReaderTest, AFullDiskSendsError3AndFails)
{
    LocalFile("down.bin", "keep me");
    Start();
    // Lowers the soft RLIMIT_FSIZE for the scope and restores the saved limit on exit, so later
    // writes in this process are not limited.
    struct FileSizeLimit {
        rlimit saved{};
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit limited = saved;
            limited.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    };
    {
        // 1024 bytes holds exactly blocks 1 and 2, so block 3's write is the first to pass the
        // limit.
        const FileSizeLimit limit(1024);
        FromServer(*reader, ServerPort, pk::Data(1, std::string(512, 'a')));
        FromServer(*reader, ServerPort, pk::Data(2, std::string(512, 'b')));
        EXPECT_EQ(reader->GetStage(), TransferStage::Running);
        Sent();
        FromServer(*reader, ServerPort, pk::Data(3, std::string(512, 'c')));
    }
    const auto sent = Sent();
    // Block 3 is acknowledged before its write fails; error 3 then follows to the server, making
    // two datagrams in that order.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data, pk::Ack(3));
    EXPECT_EQ(sent[1].data, pk::Error(3, "Disk full or allocation exceeded."));
    EXPECT_EQ(sent[1].toPort, ServerPort);
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    EXPECT_EQ(reader->TerminationErrorCode(), 3);
    EXPECT_EQ(reader->TerminationErrorString(), "Disk full or allocation exceeded.");
    EXPECT_EQ(Contents("down.bin"), "keep me");
    EXPECT_EQ(Listing(), "down.bin");
}

TEST_F(ReaderTest, AFileThatCannotBeMovedIntoPlaceFailsTheTransfer)
{
    // A folder holds the target's name: the received file cannot replace it.
    std::filesystem::create_directory(dir / "down.bin");
    Start();
    Serve("data");
    world.Advance(3000);
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    // The failed move is reported with code 0 and a text of its own, and the folder is left in
    // place.
    EXPECT_EQ(reader->TerminationErrorCode(), 0);
    EXPECT_EQ(reader->TerminationErrorString(), "Couldn't save the received file");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "down.bin"));
    EXPECT_EQ(Listing(), "down.bin");
}

TEST_F(ReaderTest, AFolderThatRefusesNewFilesCannotReceive)
{
    // The parent folder does not exist, so StartTransfer returns false at once, the stage is
    // Failed, and nothing is sent.
    EXPECT_FALSE(reader->StartTransfer(std::make_shared<FolderItem>(dir / "missing" / "down.bin"), ServerIP, "", 0));
    EXPECT_EQ(reader->GetStage(), TransferStage::Failed);
    EXPECT_EQ(reader->TerminationErrorString(), "Couldn't open file");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ReaderTest, ReleasingARunningReceiveLeavesNoPartialFile)
{
    Start();
    FromServer(*reader, ServerPort, pk::Data(1, std::string(512, 'a')));
    // Dropping the only shared_ptr destroys the reader mid-transfer, and its temporary file goes
    // with it.
    reader.reset();
    EXPECT_EQ(Listing(), "");
}

}  // namespace
}  // namespace ostrel
