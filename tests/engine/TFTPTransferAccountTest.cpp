// What a transfer tells whoever watches it: the bytes moved, what it waits
// for, where a failure came from, the file's digests and its record.

#include "SimTransferFixture.h"
#include "support/ScriptedTftpServer.h"

#include <cerrno>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using Event = TransferRecord::Event;

// One million "a": a file of many blocks with published digests.
const std::string MillionA(1000000, 'a');
constexpr const char* MillionASha256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
constexpr const char* MillionAMd5 = "7707d6ae4e027c70eea2a935c2296f21";

// Counts only the entries the record still keeps, so for a record that has dropped entries from
// its middle the count can be lower than the number of events that happened.
int CountOf(const TransferRecord& record, Event event)
{
    int count = 0;
    for (const auto& entry : record.Entries()) {
        count += entry.event == event ? 1 : 0;
    }
    return count;
}

using TransferAccountTest = SimTransferFixture;

TEST_F(TransferAccountTest, ALossyTransferEndsWithEveryByteItsDigestsAndARecordOfTheRepeats)
{
    world.SetLatency(1);
    // Drops about one datagram in fifty, so some blocks or acknowledgements must be sent again;
    // the check that at least one Repeated entry exists depends on this.
    world.SetDropRate(0.02, 7);
    testsupport::ScriptedTftpServer server{world, ServerIP};
    server.SetFile("down.bin", MillionA);
    // The writer and the reader run one after the other against the same server and world: the
    // writer sends up.bin to the server, and the reader fetches down.bin from it.
    const std::shared_ptr<TFTP_Base> transfers[] = {TFTP_Writer::Create(), TFTP_Reader::Create()};
    for (const auto& transfer : transfers) {
        SCOPED_TRACE(transfer->IsReceiving() ? "receive" : "send");
        // A receiving transfer gets a local file with no content to be filled, while a sending
        // transfer gets one already holding the million bytes.
        const FolderItemPtr file = transfer->IsReceiving() ? LocalFile("down.bin") : LocalFile("up.bin", MillionA);
        transfer->SetComputeDigests(true);
        ASSERT_TRUE(transfer->StartTransfer(file, ServerIP, "", 0));
        // Before the run only the request has gone out, so no server has answered and no bytes
        // count as moved.
        EXPECT_FALSE(transfer->ServerAnswered());
        EXPECT_EQ(transfer->BytesMoved(), 0);
        RunToTheEnd(*transfer, 500);
        ASSERT_EQ(transfer->GetStage(), TransferStage::Succeeded) << transfer->TerminationErrorString();
        EXPECT_EQ(transfer->BytesMoved(), static_cast<std::int64_t>(MillionA.size()));
        EXPECT_EQ(transfer->Sha256(), MillionASha256);
        EXPECT_EQ(transfer->Md5(), MillionAMd5);
        EXPECT_EQ(transfer->Origin(), TFTP_Base::FailureOrigin::None);

        // The record begins with the request to the server's well-known port 69, followed by the
        // server's answer from its own transfer port, and it ends with one Ended entry.
        const auto entries = transfer->Record().Entries();
        ASSERT_GE(entries.size(), 3u);
        EXPECT_EQ(entries.front().event, Event::RequestSent);
        EXPECT_EQ(entries.front().address, ServerIP);
        EXPECT_EQ(entries.front().port, 69);
        EXPECT_EQ(entries[1].event, Event::ServerAnswered);
        EXPECT_GE(entries[1].port, testsupport::ScriptedTftpServer::DefaultTransferPort);
        EXPECT_GT(CountOf(transfer->Record(), Event::Repeated), 0);
        EXPECT_EQ(entries.back().event, Event::Ended);
        // For a successful transfer the Ended entry carries 1 in value and the total bytes in
        // value2, which here is 1000000.
        EXPECT_EQ(entries.back().value, 1);
        EXPECT_EQ(entries.back().value2, static_cast<std::int64_t>(MillionA.size()));
        // Entry times never go backwards, checked pair by pair across the whole kept record.
        for (std::size_t i = 1; i < entries.size(); ++i) {
            EXPECT_LE(entries[i - 1].atMs, entries[i].atMs);
        }
    }
    // Checked only after the loop, because the writer's upload is what fills the server's up.bin.
    EXPECT_TRUE(server.File("up.bin") == MillionA);
}

TEST_F(TransferAccountTest, TheRecordKeepsItsFirstAndLastEntriesWhateverComesFromTheWire)
{
    auto reader = TFTP_Reader::Create();
    ASSERT_TRUE(reader->StartTransfer(LocalFile("f.bin"), ServerIP, "", 0));
    // A first full block from ServerPort fixes the transfer port and adds the ServerAnswered
    // entry, so every later datagram from ServerPort + 1 counts as a stranger.
    FromServer(*reader, ServerPort, pk::Data(1, std::string(512, 'x')));
    // Every stranger gets an ERROR 5, and each of them is an entry.
    constexpr int Strangers = 5000;
    for (int i = 0; i < Strangers; ++i) {
        FromServer(*reader, ServerPort + 1, pk::Data(2, "y"));
    }
    reader->Abort();
    const TransferRecord& record = reader->Record();
    const auto entries = record.Entries();
    // However many entries arrive, the record keeps exactly KeptAtStart entries from the front and
    // KeptAtEnd from the back.
    EXPECT_EQ(entries.size(), TransferRecord::KeptAtStart + TransferRecord::KeptAtEnd);
    // The request, the answer and the first strangers; then the last ones.
    EXPECT_EQ(entries.front().event, Event::RequestSent);
    EXPECT_EQ(entries[1].event, Event::ServerAnswered);
    EXPECT_EQ(entries.back().event, Event::Ended);
    EXPECT_EQ(entries.back().text, "Aborted");
    EXPECT_EQ(entries[entries.size() - 2].event, Event::ErrorSent);
    EXPECT_EQ(entries[entries.size() - 2].value, TFTP_Base::ErrorUnknownTransferID);
    // The gap lies right after the first KeptAtStart entries, so that is where a reader of the
    // record would mark the omission.
    EXPECT_EQ(record.OmittedAfter(), TransferRecord::KeptAtStart);
    // The request, the answer, the strangers and the end.
    EXPECT_EQ(record.Omitted(), static_cast<std::int64_t>(3 + Strangers - entries.size()));
}

TEST_F(TransferAccountTest, ATransferSaysWhatItWaitsFor)
{
    // A name that takes the resolver a while.
    world.AddName("tftp.example", ServerIP);
    // A 5000 ms lookup makes StartTransfer return before the address is known, so the first entry
    // is LookingUp rather than RequestSent.
    world.SetLookupDelay(5000);
    auto reader = TFTP_Reader::Create();
    ASSERT_TRUE(reader->StartTransfer(LocalFile("f.bin"), "tftp.example", "", 0));
    EXPECT_TRUE(reader->LookingUpServer());
    EXPECT_EQ(reader->Record().Entries().front().event, Event::LookingUp);
    // Once the resolver answers the lookup is over, but no server has answered yet.
    world.Advance(5000);
    EXPECT_FALSE(reader->LookingUpServer());
    EXPECT_FALSE(reader->ServerAnswered());

    // No answer: the repeats in a row count up, and progress sets them back.
    for (int repeat = 1; repeat <= TFTP_Base::MaxRetries; ++repeat) {
        world.Advance(TFTP_Timeout::RetransmitPeriodMs);
        EXPECT_EQ(reader->RepeatsSinceProgress(), repeat);
    }
    // Four bytes is less than a full 512-byte block, so this first block is also the last. It
    // counts as progress and resets the repeat count to 0.
    FromServer(*reader, ServerPort, pk::Data(1, "last"));
    EXPECT_TRUE(reader->ServerAnswered());
    EXPECT_EQ(reader->RepeatsSinceProgress(), 0);
    // The last block is in: the final wait.
    EXPECT_TRUE(reader->Finishing());
    EXPECT_EQ(reader->GetStage(), TransferStage::FinalBlock);
    // One quiet retransmit period ends the final wait, and the transfer then succeeds with 4
    // bytes, the length of "last".
    world.Advance(TFTP_Timeout::RetransmitPeriodMs);
    EXPECT_FALSE(reader->Finishing());
    EXPECT_EQ(reader->GetStage(), TransferStage::Succeeded);
    EXPECT_EQ(reader->BytesMoved(), 4);
    EXPECT_TRUE(reader->Sha256().empty());  // not asked for
}

TEST_F(TransferAccountTest, AFailureSaysWhereItCameFrom)
{
    struct Case {
        const char* what;
        bool receive;
        bool fileExists;
        std::string serverAnswer;  // empty: none
        TFTP_Base::FailureOrigin origin;
        int code;
        int localError;
    };
    // The reader is used when receive is set and the writer otherwise. A missing file sits under a
    // folder that does not exist, so neither sending from it nor creating it can work. The
    // expected origin, ERROR code and errno differ for each case.
    const Case cases[] = {
        {"the server's ERROR", true, true, pk::Error(1, "File not found"), TFTP_Base::FailureOrigin::ServerError, 1, 0},
        {"a local file that is not there", false, false, "", TFTP_Base::FailureOrigin::LocalFile, 0, ENOENT},
        {"a local folder that is not there", true, false, "", TFTP_Base::FailureOrigin::LocalFile, 0, ENOENT},
        {"no answer", false, true, "", TFTP_Base::FailureOrigin::Exchange, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<TFTP_Base> transfer;
        if (c.receive) {
            transfer = TFTP_Reader::Create();
        } else {
            transfer = TFTP_Writer::Create();
        }
        FolderItemPtr file = c.fileExists ? LocalFile("f.bin", "x") : LocalFile("missing/f.bin");
        transfer->SetComputeDigests(true);
        // The result is not checked, because in the local-file cases the start itself may already
        // fail.
        transfer->StartTransfer(file, ServerIP, "", 0);
        if (!c.serverAnswer.empty()) {
            FromServer(*transfer, ServerPort, c.serverAnswer);
        }
        // The no-answer case fails only after all repeats have timed out, which is why the run is
        // given a longer allowance here.
        RunToTheEnd(*transfer, 1000);
        ASSERT_EQ(transfer->GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer->Origin(), c.origin);
        EXPECT_EQ(transfer->TerminationErrorCode(), c.code);
        EXPECT_EQ(transfer->LocalErrorCode(), c.localError);
        // A failed transfer reports no digest, even though digests were asked for.
        EXPECT_TRUE(transfer->Sha256().empty());
    }
}

}  // namespace
}  // namespace ostrel
