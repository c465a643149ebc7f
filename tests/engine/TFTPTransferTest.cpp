// What both directions share: starting, resolving the server, binding,
// retransmission, aborting, socket errors and the timer's weak link. Each
// test runs for both directions.

#include "SimTransferFixture.h"

#include <cerrno>
#include <functional>

namespace ostrel {
namespace {

namespace pk = testsupport::packets;

// One direction of transfer: name becomes the suffix of the test names, make builds a fresh
// object, and requestOpcode is the TFTP request opcode, 1 for a read request and 2 for a write
// request.
struct Direction {
    const char* name;
    std::function<std::shared_ptr<TFTP_Base>()> make;
    int requestOpcode;
    // The server's first answer, which makes progress.
    std::string firstAnswer;
};

class TransferTest : public SimTransferFixture, public ::testing::WithParamInterface<Direction> {
protected:
    // Each test starts with one object made for its direction, and the looping tests replace it
    // for every case.
    std::shared_ptr<TFTP_Base> transfer = GetParam().make();
    const std::string fileName = "file.bin";

    // Each call writes a 2000-byte pattern under fileName, which is three full 512-byte blocks and
    // a last block of 464 bytes.
    FolderItemPtr File() { return LocalFile(fileName, pk::Pattern(2000)); }
    bool Start(const std::string& address = ServerIP, const std::string& password = "", int mode = 0)
    {
        return transfer->StartTransfer(File(), address, password, mode);
    }
    // The request bytes this direction should send for fileName, in octet mode unless another mode
    // is given.
    std::string Request(const std::string& mode = "octet", const std::string& password = "") const
    {
        return pk::Request(GetParam().requestOpcode, fileName, mode, password);
    }
    // Only the writer sends opcode 2, so the opcode decides which direction the test is running.
    bool IsWriter() const { return GetParam().requestOpcode == 2; }
};

TEST_P(TransferTest, TheRequestCarriesModeAndPasswordFromARandomPort)
{
    struct Case {
        int mode;
        const char* password;
        const char* modeString;
    };
    // Of these modes only 1 selects netascii, and 0, 2 and -1 all send octet. A password, when one
    // is given, goes into the request.
    const Case cases[] = {{1, "", "netascii"}, {0, "", "octet"}, {2, "secret", "octet"}, {-1, "pw", "octet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The queued random value fixes the local port the transfer draws, so the request's source
        // port can be checked as 23456.
        world.QueueRandomValues({23456});
        transfer = GetParam().make();
        ASSERT_TRUE(Start(ServerIP, c.password, c.mode));
        EXPECT_EQ(transfer->MyPort(), 23456);
        const auto request = OnlySent();
        EXPECT_EQ(request.data, Request(c.modeString, c.password));
        EXPECT_EQ(request.fromPort, 23456);
        // The request goes out with a hop limit of 255 and leaves the transfer Running with a
        // retransmit timer set.
        EXPECT_EQ(request.hopLimit, 255);
        EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
        EXPECT_NE(transfer->MyTimer(), nullptr);
    }
}

TEST_P(TransferTest, TheRequestCarriesTheNameOnTheServerWhenOneIsSet)
{
    struct Case {
        const char* what;
        std::string remoteName;
        std::string requested;
    };
    // An empty remote name falls back to the local file's name. Any other name, including a slash
    // path or raw UTF-8 bytes, is sent exactly as given and reported by RemoteName().
    const Case cases[] = {
        {"none set: the local file's name", "", fileName},
        {"another name", "fw.bin", "fw.bin"},
        {"a path in the server's folders", "configs/r1.cfg", "configs/r1.cfg"},
        {"UTF-8 bytes as they are", "r\xC3\xA9seau.cfg", "r\xC3\xA9seau.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transfer = GetParam().make();
        transfer->SetRemoteName(c.remoteName);
        ASSERT_TRUE(Start());
        EXPECT_EQ(OnlySent().data, pk::Request(GetParam().requestOpcode, c.requested, "octet"));
        EXPECT_EQ(transfer->RemoteName(), c.requested);
    }
}

TEST_P(TransferTest, ANameThatCannotBeSentIsRefusedBeforeAnythingHappens)
{
    // 2 opcode bytes, the name and its zero, "octet" and its zero: 512 in all.
    const std::string longest(512 - 2 - 1 - 5 - 1, 'n');
    struct Case {
        const char* what;
        std::string remoteName;
        std::string password;
        std::string refusal;  // empty: sent
    };
    // The worked size is 512 - 2 - 1 - 5 - 1 = 503 bytes of name. A name of 503 bytes is sent, a
    // name of 504 is refused, and a two-byte password also pushes a 503-byte name over the limit.
    const Case cases[] = {
        {"a zero byte", std::string("a\0b", 3), "", "The name on the server can't contain a zero byte"},
        {"the longest that fits", longest, "", ""},
        {"one byte more", longest + "n", "", "The name on the server is too long for a TFTP request"},
        {"the password takes the room", longest, "pw", "The name on the server is too long for a TFTP request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writing "previous" first lets a refusal prove that the local file was left untouched,
        // even by a reader that would otherwise write into it.
        LocalFile(fileName, "previous");
        transfer = GetParam().make();
        transfer->SetRemoteName(c.remoteName);
        transfer->SetNegotiateOptions(true);  // never at the cost of the name
        const bool started = transfer->StartTransfer(LocalFile(fileName), ServerIP, c.password, 0);
        if (c.refusal.empty()) {
            EXPECT_TRUE(started);
            // With option negotiation turned on but no room left in the packet, the request goes
            // out with no options at all.
            EXPECT_EQ(OnlySent().data, pk::Request(GetParam().requestOpcode, c.remoteName, "octet"))
                << "no room for options: plain";
            transfer->Abort();
            continue;
        }
        EXPECT_FALSE(started);
        EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer->TerminationErrorString(), c.refusal);
        // A refusal happens before anything is bound or sent and before the file is opened.
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(world.BoundPorts().empty());
        EXPECT_EQ(Contents(fileName), "previous");
    }
}

TEST_P(TransferTest, LocalPortsAreDrawnIndependentlyFromTheAllowedRange)
{
    // Two objects started from the same world each draw their own port, and both ports fall
    // between 10000 and 65000.
    auto other = GetParam().make();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(other->StartTransfer(LocalFile("other.bin", "x"), ServerIP, "", 0));
    EXPECT_NE(transfer->MyPort(), other->MyPort());
    for (const auto& t : {transfer, other}) {
        EXPECT_GE(t->MyPort(), 10000);
        EXPECT_LE(t->MyPort(), 65000);
    }
}

TEST_P(TransferTest, AnObjectStartsOneTransferOnly)
{
    ASSERT_TRUE(Start());
    // Draining the first request means the later empty check sees only what the second start might
    // have sent.
    Sent();
    // A second start on the same object returns false and changes nothing: the stage and target
    // stay as they were, and nothing is sent.
    EXPECT_FALSE(Start("192.0.2.99"));
    EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
    EXPECT_EQ(transfer->TargetAddress(), ServerIP);
    EXPECT_TRUE(Sent().empty());
}

TEST_P(TransferTest, WithoutAnswerTheRequestIsRepeatedFiveTimesThreeSecondsApart)
{
    ASSERT_TRUE(Start());
    std::vector<std::int64_t> times;
    // The loop covers 17000 ms in 1000 ms steps. The request goes out at 0 and is then repeated
    // every 3000 ms, five times, the last at 15000.
    for (int i = 0; i < 17; ++i) {
        world.Advance(1000);
        for (const auto& d : Sent()) {
            EXPECT_EQ(d.data, Request());
            EXPECT_EQ(d.toPort, 69);
            times.push_back(d.atMs);
        }
    }
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 3000, 6000, 9000, 12000, 15000}));
    EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
    // At 18000 ms, one period after the fifth repeat, the transfer fails with code 0, and its
    // socket is closed.
    world.Advance(1000);
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorCode(), 0);
    EXPECT_EQ(transfer->TerminationErrorString(), "No response from server.");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world.BoundPorts().empty()) << "the socket is closed";
}

TEST_P(TransferTest, ProgressPushesTheNextExpiryAFullPeriodOn)
{
    ASSERT_TRUE(Start());
    Sent();
    // The answer at 2900 ms is replied to at once, so the next expiry moves to 2900 + 3000 = 5900
    // instead of staying at 3000.
    world.Advance(2900);
    FromServer(*transfer, ServerPort, GetParam().firstAnswer);
    EXPECT_EQ(OnlySent().atMs, 2900);
    world.Advance(2999);
    EXPECT_TRUE(Sent().empty());
    world.Advance(1);
    const auto repeat = OnlySent();
    EXPECT_EQ(repeat.atMs, 5900);
    // The repeat now goes to the server's transfer port, not to port 69.
    EXPECT_EQ(repeat.toPort, ServerPort);
}

TEST_P(TransferTest, AbortEndsARunningTransferQuietly)
{
    // Abort at each stage before the end: New, Running, FinalBlock.
    for (const int stage : {TransferStage::New, TransferStage::Running, TransferStage::FinalBlock}) {
        SCOPED_TRACE(stage);
        transfer = GetParam().make();
        if (stage != TransferStage::New) {
            // The writer sends "tiny" as one short block, and the reader starts over a file
            // already holding "previous".
            LocalFile(fileName, IsWriter() ? "tiny" : "previous");
            ASSERT_TRUE(transfer->StartTransfer(LocalFile(fileName), ServerIP, "", 0));
        }
        if (stage == TransferStage::FinalBlock) {
            // A writer reaches FinalBlock when Ack(0) makes it send its only short block; a reader
            // reaches it when it receives the short Data(1).
            FromServer(*transfer, ServerPort, IsWriter() ? pk::Ack(0) : pk::Data(1, "tiny"));
        }
        ASSERT_EQ(transfer->GetStage(), stage);
        Sent();
        transfer->Abort();
        EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer->TerminationErrorCode(), 0);
        EXPECT_EQ(transfer->TerminationErrorString(), "Aborted");
        world.Advance(20000);
        EXPECT_TRUE(Sent().empty()) << "nothing to the server, and the timer is stopped";
        EXPECT_TRUE(world.BoundPorts().empty());
        if (stage != TransferStage::New) {
            // After an abort the local file keeps its old content, even for a reader that had
            // received "tiny", and no other file is left in the folder.
            EXPECT_EQ(Contents(fileName), IsWriter() ? "tiny" : "previous");
            EXPECT_EQ(dir.Listing(), fileName);
        }
    }
}

TEST_P(TransferTest, StopTellsAServerThatKnowsOfTheTransferOnce)
{
    // Before the server answered it has no transfer port to tell; after,
    // ERROR 0 goes to that port, once, and nothing follows.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "not yet answered");
        transfer = GetParam().make();
        ASSERT_TRUE(Start());
        if (answered) {
            FromServer(*transfer, ServerPort, GetParam().firstAnswer);
        }
        Sent();
        // A second Stop must add nothing: at most one ERROR 0 goes out, and only if the server's
        // transfer port is known.
        transfer->Stop();
        transfer->Stop();
        const auto told = Sent();
        ASSERT_EQ(told.size(), answered ? 1u : 0u);
        if (answered) {
            EXPECT_EQ(told[0].toPort, ServerPort);
            EXPECT_EQ(told[0].data, pk::Error(0, "Transfer stopped by the user"));
        }
        EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer->Origin(), TFTP_Base::FailureOrigin::StoppedByUser);
        world.Advance(20000);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_P(TransferTest, TheDataIsDoneAtTheLastBlockNotAfterTheFinalWait)
{
    LocalFile(fileName, "tiny");
    ASSERT_TRUE(transfer->StartTransfer(LocalFile(fileName), ServerIP, "", 0));
    world.Advance(700);
    FromServer(*transfer, ServerPort, IsWriter() ? pk::Ack(0) : pk::Data(1, "tiny"));
    world.Advance(300);
    if (IsWriter()) {
        FromServer(*transfer, ServerPort, pk::Ack(1));
    }
    // A reader's data is done at 700 ms, when the short block arrives. A writer's is done at 1000
    // ms, when the ACK of its last block arrives. The final wait that follows does not move either
    // time.
    EXPECT_EQ(transfer->DataDoneMs(), IsWriter() ? 1000 : 700);
    world.Advance(3000);
    ASSERT_EQ(transfer->GetStage(), TransferStage::Succeeded);
    EXPECT_EQ(transfer->DataDoneMs(), IsWriter() ? 1000 : 700);
}

TEST_P(TransferTest, AbortAfterTheEndChangesNothing)
{
    ASSERT_TRUE(Start());
    FromServer(*transfer, ServerPort, pk::Error(2, "Access violation."));
    // Once the server's ERROR has ended the transfer, Abort keeps its code 2 and its text.
    transfer->Abort();
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorCode(), 2);
    EXPECT_EQ(transfer->TerminationErrorString(), "Access violation.");
}

TEST_P(TransferTest, ABindFailureIsReportedWithTheSocketCode)
{
    LocalFile(fileName, "previous");
    // The failed bind makes the start fail with the socket's errno as the code, no timer and no
    // change to the local folder.
    world.FailNextBind(EMFILE);
    EXPECT_FALSE(transfer->StartTransfer(LocalFile(fileName), ServerIP, "", 0));
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorCode(), EMFILE);
    EXPECT_EQ(transfer->TerminationErrorString(), "Could not connect.");
    EXPECT_EQ(transfer->MyTimer(), nullptr);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Contents(fileName), "previous");
    EXPECT_EQ(dir.Listing(), fileName);
}

TEST_P(TransferTest, ATakenLocalPortIsDrawnAgain)
{
    // The port is drawn when the object is made, and drawn again when taken.
    world.QueueRandomValues({23456});
    auto holder = GetParam().make();
    ASSERT_TRUE(holder->StartTransfer(LocalFile("holder.bin", "x"), ServerIP, "", 0));
    Sent();

    // Of the three queued values, the first is drawn when the object is made and the second on the
    // retry; both are taken by the holder, so the third, 34567, is the port that binds.
    world.QueueRandomValues({23456, 23456, 34567});
    transfer = GetParam().make();
    ASSERT_TRUE(Start());
    EXPECT_EQ(transfer->MyPort(), 34567);
    EXPECT_EQ(OnlySent().fromPort, 34567);

    // Only when every draw is taken does the start fail.
    world.QueueRandomValues(std::vector<int>(TFTP_Base::BindAttempts, 23456));
    transfer = GetParam().make();
    EXPECT_FALSE(Start());
    EXPECT_EQ(transfer->TerminationErrorCode(), EADDRINUSE);
    EXPECT_EQ(transfer->TerminationErrorString(), "Could not connect.");
    EXPECT_TRUE(Sent().empty());
}

TEST_P(TransferTest, AnErrorFromAnotherServerPortEndsTheTransferOnlyBeforeItsPortIsKnown)
{
    ASSERT_TRUE(Start());
    FromServer(*transfer, ServerPort, GetParam().firstAnswer);
    Sent();
    // Once the transfer port is known, an ERROR from any other port is neither answered nor
    // allowed to end the transfer.
    FromServer(*transfer, ServerPort + 1, pk::Error(1, "stranger"));
    EXPECT_TRUE(Sent().empty()) << "an ERROR is never answered";
    EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
    FromServer(*transfer, ServerPort, pk::Error(2, "Denied"));
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorCode(), 2);
    EXPECT_EQ(transfer->TerminationErrorString(), "Denied");
}

TEST_P(TransferTest, AnAddressThatDoesNotResolveTouchesNothing)
{
    LocalFile(fileName, "previous");
    // With no lookup delay set, each of these fails inside the call: an unknown name, an empty
    // address, port 0, a port above 65535, a port that is not a number, and an unclosed bracket.
    // Each leaves code 0, no timer and no file.
    for (const char* address : {"no.such.host", "", "192.0.2.7:0", "192.0.2.7:70000", "192.0.2.7:tftp", "[::1"}) {
        SCOPED_TRACE(address);
        transfer = GetParam().make();
        EXPECT_FALSE(transfer->StartTransfer(LocalFile(fileName), address, "", 0));
        EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
        EXPECT_EQ(transfer->TerminationErrorCode(), 0);
        EXPECT_EQ(transfer->TerminationErrorString(), "Couldn't resolve address");
        EXPECT_EQ(transfer->MyTimer(), nullptr);
        EXPECT_EQ(transfer->MyFile(), nullptr);
    }
    transfer = GetParam().make();
    // A null file is refused with the same message as a bad address.
    EXPECT_FALSE(transfer->StartTransfer(nullptr, ServerIP, "", 0));
    EXPECT_EQ(transfer->TerminationErrorString(), "Couldn't resolve address");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world.BoundPorts().empty());
    EXPECT_EQ(Contents(fileName), "previous");
    EXPECT_EQ(dir.Listing(), fileName);
}

TEST_P(TransferTest, ASlowNameLookupKeepsTheTransferWaitingWithoutBlocking)
{
    constexpr std::int64_t LookupMs = 700;
    world.SetLookupDelay(LookupMs);
    world.AddName("router.example", ServerIP);

    // A literal needs no resolver: it starts within the call all the same.
    EXPECT_TRUE(Start(ServerIP));
    EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
    EXPECT_EQ(OnlySent().data, Request());

    // Answered later: the call returns at once and nothing is bound or sent.
    transfer = GetParam().make();
    // A name waiting on the resolver makes StartTransfer return true and leaves the transfer New,
    // with nothing bound or sent until the lookup ends.
    EXPECT_TRUE(Start("router.example"));
    EXPECT_EQ(transfer->GetStage(), TransferStage::New);
    EXPECT_TRUE(world.BoundPorts().empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Start("router.example"));  // still one transfer per object
    world.Advance(LookupMs);
    EXPECT_EQ(transfer->GetStage(), TransferStage::Running);
    EXPECT_EQ(OnlySent().data, Request());

    // Aborted while looking up: the late answer starts nothing.
    transfer = GetParam().make();
    EXPECT_TRUE(Start("router.example"));
    transfer->Abort();
    EXPECT_EQ(transfer->TerminationErrorString(), "Aborted");
    world.Advance(LookupMs);
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorString(), "Aborted");
    EXPECT_TRUE(Sent().empty());

    // Torn down while looking up, and still held by someone: the answer
    // binds, sends and times nothing.
    transfer = GetParam().make();
    EXPECT_TRUE(Start("router.example"));
    // Teardown while the lookup is pending leaves the object alive, yet the late answer binds
    // nothing, sends nothing and sets no timer.
    transfer->Teardown();
    world.Advance(LookupMs);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world.BoundPorts().empty());
    EXPECT_EQ(transfer->MyTimer(), nullptr);
    world.Advance(20000);
    EXPECT_TRUE(Sent().empty());

    // Released while looking up: the answer finds nobody.
    transfer = GetParam().make();
    EXPECT_TRUE(Start("router.example"));
    transfer->Teardown();
    // With the last reference gone, the late answer has no object to reach.
    transfer.reset();
    world.Advance(LookupMs);
    EXPECT_TRUE(Sent().empty());

    // A name nobody knows fails once the resolver has said so.
    transfer = GetParam().make();
    // With a lookup delay set, an unknown name first starts and only fails once the resolver
    // answers, leaving no file.
    EXPECT_TRUE(Start("no.such.host"));
    world.Advance(LookupMs);
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorString(), "Couldn't resolve address");
    EXPECT_EQ(transfer->MyFile(), nullptr);
    EXPECT_TRUE(Sent().empty());
}

TEST_P(TransferTest, TheAddressMayNameThePortAndBeIPv6)
{
    world.AddName("router.example", "192.0.2.9");
    struct Case {
        const char* typed;
        const char* address;
        int port;
        const char* from;
    };
    // A port is taken after a colon or after a bracketed IPv6 address, and otherwise defaults to
    // 69. Names match regardless of case, and a bare IPv6 address keeps port 69. The source
    // address uses the same family as the target.
    const Case cases[] = {
        {"192.0.2.7:6969", "192.0.2.7", 6969, sim::SimWorld::LocalAddressV4},
        {"router.example", "192.0.2.9", 69, sim::SimWorld::LocalAddressV4},
        {"ROUTER.example:1069", "192.0.2.9", 1069, sim::SimWorld::LocalAddressV4},
        {"[2001:db8::7]:6969", "2001:db8::7", 6969, sim::SimWorld::LocalAddressV6},
        {"2001:db8::7", "2001:db8::7", 69, sim::SimWorld::LocalAddressV6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        transfer = GetParam().make();
        ASSERT_TRUE(Start(c.typed));
        const auto request = OnlySent();
        EXPECT_EQ(request.toAddress, c.address);
        EXPECT_EQ(request.toPort, c.port);
        EXPECT_EQ(request.fromAddress, c.from);
        EXPECT_EQ(transfer->TargetAddress(), c.address);

        // Answers are matched against the resolved address.
        world.Inject(c.address, ServerPort, transfer->MyPort(), GetParam().firstAnswer);
        const auto answer = OnlySent();
        EXPECT_EQ(answer.toPort, ServerPort);
        transfer->Abort();
    }
}

TEST_P(TransferTest, ASocketErrorEndsTheTransferWithItsCode)
{
    ASSERT_TRUE(Start());
    // An error raised on the bound port ends the transfer with that number as its code and inside
    // its message.
    world.RaiseSocketError(transfer->MyPort(), 102);
    EXPECT_EQ(transfer->GetStage(), TransferStage::Failed);
    EXPECT_EQ(transfer->TerminationErrorCode(), 102);
    EXPECT_EQ(transfer->TerminationErrorString(), "An error of type 102 occurred");
}

TEST_P(TransferTest, TeardownSilencesTheTimerForGood)
{
    ASSERT_TRUE(Start());
    Sent();
    transfer->Teardown();
    // Teardown drops the timer and closes the socket, so no later time advance can make the
    // transfer send.
    EXPECT_EQ(transfer->MyTimer(), nullptr);
    world.Advance(20000);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(world.BoundPorts().empty());
}

TEST_P(TransferTest, TheTimerDoesNotKeepItsTransferAlive)
{
    ASSERT_TRUE(Start());
    std::weak_ptr<TFTP_Base> watched = transfer;
    // The timer holds its transfer only through a weak_ptr. SetMyObject(nullptr) clears the link,
    // and once the transfer is released MyObject() returns null.
    TFTP_Timeout standalone(watched);
    EXPECT_EQ(standalone.MyObject(), transfer);
    standalone.SetMyObject(nullptr);
    EXPECT_EQ(standalone.MyObject(), nullptr);
    standalone.SetMyObject(transfer);
    transfer.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(standalone.MyObject(), nullptr);
    world.Advance(20000);  // the standalone timer expires with nobody to call
    // The only datagram ever sent is the request from the start; the expired timer sends nothing.
    EXPECT_EQ(Sent().size(), 1u) << "only the request, sent before";
}

INSTANTIATE_TEST_SUITE_P(
    BothDirections, TransferTest,
    ::testing::Values(Direction{"Writer", [] { return std::shared_ptr<TFTP_Base>(TFTP_Writer::Create()); }, 2,
                                pk::Ack(0)},
                      Direction{"Reader", [] { return std::shared_ptr<TFTP_Base>(TFTP_Reader::Create()); }, 1,
                                pk::Data(1, std::string(512, 'd'))}),
    [](const ::testing::TestParamInfo<Direction>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel
