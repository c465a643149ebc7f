// The server in the simulation: the test plays its clients, each request
// sent to the listening port and every answer seen with its ports. Hostile
// names, the upload policies, the limits and the busy answer, the
// same-request rule, the client rules, answering from the listening port,
// and a client that goes silent.

#include "engine/TFTP_Reader.h"
#include "engine/TFTP_Writer.h"
#include "platform/Digests.h"
#include "server/TFTPServer.h"
#include "server/UploadPlace.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/sim/SimWorld.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace ostrel {
namespace {

namespace fs = std::filesystem;
namespace pk = testsupport::packets;
using namespace std::string_literals;
using testsupport::TempDir;

// Requests are injected to this port, and refusals, busy answers and errors that come before any
// transfer are sent from it.
constexpr int ListenPort = 69;
constexpr const char* ClientIP = "192.0.2.50";
// A second address in the same range, so the per-client limit can be reached from ClientIP while
// the overall limit still has room.
constexpr const char* OtherClientIP = "192.0.2.51";
// Tests add small offsets to this port to make requests from one address that are still distinct
// transfers.
constexpr int ClientPort = 2001;
// Where Ostrel's own client reaches the server, and where it is seen from.
constexpr const char* ServerIP = "192.0.2.7";
// In RunOwnClient every datagram from Ostrel's own client is re-injected as if it came from this
// address, so the server sees a remote client.
constexpr const char* NattedClientIP = "198.51.100.60";
// The moment kept versions are named after (2026-12-13).
constexpr std::time_t UploadTime = 1797170712;

// Each test gets a fresh simulated world and temporary folder. The served folder is one level
// below the temporary folder, so `dir / "secret"` lies outside it and is a target for escape
// attempts.
class ServerSimTest : public ::testing::Test {
protected:
    // Every socket of the server and of Ostrel's own client goes through the world: `Inject`
    // delivers a datagram, `Advance` moves virtual time, and `TakeSent` hands over what was sent.
    sim::SimWorld world;
    TempDir dir;
    fs::path served = dir / "served";
    // Filled by the server's OnFinished callback in the order transfers end. Refused requests are
    // reported here too, each with an id of its own.
    std::vector<FinishedTransfer> finished;
    // Held by pointer so that a test can destroy the server with `reset()` and call Serve again
    // with other settings.
    std::unique_ptr<TFTPServer> server;
    // The server's wall clock: the moment kept versions are named after.
    std::function<std::time_t()> wallClock = [] { return UploadTime; };

    // Builds the files the tests rely on. fw.bin is 700 bytes, so at the default 512-byte blocks a
    // read is one full block and one 188-byte block. link-out points outside the served folder.
    // link-in is a relative link that resolves to fw.bin inside it.
    ServerSimTest()
    {
        fs::create_directories(served / "sub");
        TempDir::WriteFile(dir / "secret", "outside");
        TempDir::WriteFile(served / "fw.bin", pk::Pattern(700));
        TempDir::WriteFile(served / "sub" / "f", "in a folder");
        fs::create_symlink(dir / "secret", served / "link-out");
        fs::create_symlink("fw.bin", served / "link-in");
    }

    // The folder, port and wall clock are always overwritten, so callers only set the policies and
    // limits.
    void Serve(ServeSettings settings = {})
    {
        settings.folder = served;
        settings.port = ListenPort;
        settings.wallClock = wallClock;
        server = std::make_unique<TFTPServer>(std::move(settings));
        server->OnFinished([this](const FinishedTransfer& done) { finished.push_back(done); });
        // Start returns a problem object when it fails and an empty result on success. ASSERT only
        // returns from this helper, so a failed start shows up as a test failure, and the test
        // goes on with a server that is not serving.
        ASSERT_FALSE(server->Start());
    }
    // Sends an RRQ (opcode 1) or WRQ (opcode 2) in octet mode. Any option fields are appended raw
    // after the mode.
    void Request(int opcode, const std::string& name, const std::string& client = ClientIP, int port = ClientPort,
                 const std::string& options = {})
    {
        world.Inject(client, port, ListenPort, pk::Request(opcode, name, "octet") + options);
    }
    // Ostrel's own client on the same simulated host reaching the server
    // (which answers from its listening port) as a client behind NAT
    // would: its datagrams come from NattedClientIP, every answer from the
    // listening port. Reads or writes `name` (the local copy in the
    // folder above the served one) with options, until it has ended and
    // the server has let go of it, within `mostMs` of virtual time.
    std::shared_ptr<TFTP_Base> RunOwnClient(bool up, const std::string& name, std::int64_t mostMs)
    {
        // Datagrams the client sends to ServerIP:ListenPort are given back to the world as if sent
        // from NattedClientIP, keeping the client's own port, so the server sees a remote client.
        world.AddPeer(ServerIP, ListenPort, [this](const sim::SentDatagram& d) {
            world.Inject(NattedClientIP, d.fromPort, ListenPort, d.data);
        });
        std::shared_ptr<TFTP_Base> client =
            up ? std::shared_ptr<TFTP_Base>(TFTP_Writer::Create()) : std::shared_ptr<TFTP_Base>(TFTP_Reader::Create());
        client->SetNegotiateOptions(true);
        client->SetRemoteName(name);
        // The local side of the transfer is the file of the same name in `dir`, the folder above
        // the served one. A write sends it up, and a read fills it.
        EXPECT_TRUE(client->StartTransfer(std::make_shared<FolderItem>(dir / name), ServerIP, "", 0));
        // Registered after StartTransfer because the client's port comes from MyPort. Whatever the
        // server sends to NattedClientIP at that port is re-injected to the client as coming from
        // ServerIP:ListenPort, whichever server port actually sent it.
        world.AddPeer(NattedClientIP, client->MyPort(), [this, port = client->MyPort()](const sim::SentDatagram& d) {
            world.Inject(ServerIP, ListenPort, port, d.data);
        });
        const std::int64_t startedAt = world.Now();
        // The loop waits for both sides: the client may have ended while the server still holds
        // the transfer in its final wait. It steps 10 ms of virtual time at a time and stops at
        // `mostMs` however far the transfer has got.
        while ((!TransferStage::HasEnded(client->GetStage()) || server->RunningTransfers() > 0) &&
               world.Now() - startedAt < mostMs) {
            world.Advance(10);
            // Only drains the record of sent datagrams. Routing is done by the peers.
            Sent();
        }
        EXPECT_LT(world.Now() - startedAt, mostMs) << "the transfer took too long";
        // Both peers are removed so that a later call can register them again, and later traffic
        // to these addresses is not rerouted.
        world.RemovePeer(NattedClientIP, client->MyPort());
        world.RemovePeer(ServerIP, ListenPort);
        return client;
    }
    // Ostrel's own client as above writes `upload` (as up.bin) and reads
    // `download` (down.bin), each within `mostMs`: both succeed in windows
    // of `window` and arrive byte for byte.
    void RunOwnClientBothWays(const std::string& upload, const std::string& download, int window, std::int64_t mostMs)
    {
        TempDir::WriteFile(dir / "up.bin", upload);
        TempDir::WriteFile(served / "down.bin", download);
        for (const bool up : {true, false}) {
            SCOPED_TRACE(up ? "a write" : "a read");
            const auto client = RunOwnClient(up, up ? "up.bin" : "down.bin", mostMs);
            ASSERT_EQ(client->GetStage(), TransferStage::Succeeded) << client->TerminationErrorString();
            EXPECT_EQ(client->WindowSize(), window);
            // Compared with EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print the
            // whole multi-hundred-kilobyte contents.
            EXPECT_TRUE(TempDir::ReadFile(up ? served / "up.bin" : dir / "down.bin") == (up ? upload : download))
                << "byte for byte";
            EXPECT_TRUE(finished.back().Succeeded());
        }
    }
    // Every datagram sent since the last call.
    std::vector<sim::SentDatagram> Sent() { return world.TakeSent(); }
    // Exactly one datagram was sent; it is returned.
    sim::SentDatagram One()
    {
        // When nothing was sent, an empty datagram is returned so callers can still read its
        // fields. When more than one was sent, only the first is returned and the rest are
        // dropped.
        auto sent = Sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? sim::SentDatagram{} : sent.front();
    }
    // Plays a lock-step client to the end of a read whose first block was
    // `first`; the bytes received.
    std::string ReadToTheEnd(const sim::SentDatagram& first)
    {
        std::string content;
        sim::SentDatagram data = first;
        // Assumes 512-byte blocks, so it only suits reads with no blksize option. The DATA header
        // is opcode 3 followed by the block number.
        for (std::int64_t block = 1;; ++block) {
            EXPECT_EQ(data.data.substr(0, 4), pk::Header(3, block));
            content += data.data.substr(4);
            // The ACK goes from the client's address and port to the port the DATA came from,
            // which is the transfer's own port or the listening port.
            world.Inject(data.toAddress, data.toPort, data.fromPort, pk::Ack(block));
            // A payload under 512 bytes is the last block. fw.bin ends at block 2 with 188 bytes.
            // A file whose size is a multiple of 512 ends with an empty block.
            if (data.data.size() < 4 + 512) {
                return content;
            }
            data = One();
        }
    }
    // Plays a lock-step client writing `content` after the server's ACK 0,
    // then lets the final wait pass.
    void WriteToTheEnd(const sim::SentDatagram& ack0, const std::string& content)
    {
        // A WRQ without options is answered by a bare ACK 0. An OACK would fail here.
        ASSERT_EQ(ack0.data, pk::Ack(0));
        // For 1100 bytes the blocks are 512, 512 and 76 bytes, and the loop stops after block 3
        // because 1100 − 1024 < 512. For 1024 bytes a fourth, empty block is sent, because the
        // remainder of exactly 512 does not stop it.
        for (std::size_t block = 1, at = 0;; ++block, at += 512) {
            world.Inject(ack0.toAddress, ack0.toPort, ack0.fromPort, pk::Data(block, content.substr(at, 512)));
            ASSERT_EQ(One().data, pk::Ack(block));
            if (content.size() - at < 512) {
                break;
            }
        }
        // Moves virtual time on past the server's wait after its final ACK, so the transfer has
        // ended before the test looks at the results.
        world.Advance(3000);
    }
};

TEST_F(ServerSimTest, HostileNamesAreRefusedBeforeAnythingIsOpenedAndSafeOnesServed)
{
    ServeSettings settings;
    // Uploads are allowed, so write requests for hostile names are refused because of the name and
    // not because of the policy.
    settings.uploads = UploadPolicy::Replace;
    Serve(std::move(settings));
    struct Case {
        const char* name;
        int opcode;
        // The codes are TFTP error codes: 1 is file not found, 2 is access violation.
        int errorCode;  // -1: served; -2: no answer at all
    };
    const Case cases[] = {
        {"../x", 1, 2},        {"..\\x", 1, 2},
        {"/etc/passwd", 1, 1},  // leading separators dropped: etc/passwd in the folder
        {"C:\\x", 1, 2},       {"a/../../x", 1, 2},
        {"....//x", 1, 1},  // "...." is a plain name
        {"link-out", 1, 2},    {"sub/../../secret", 1, 2},
        {"bad\x01name", 1, 2}, {"bad\x7fname", 1, 2},
        {"../up", 2, 2},       {"link-out", 2, -1},  // the link is replaced, never written through
        {"sub", 1, 2},                               // a folder
        {"/fw.bin", 1, -1},    {"\\sub\\f", 1, -1},
        {"./sub//f", 1, -1},   {"link-in", 1, -1},  // a link that stays inside
    };
    // Each request uses a fresh client port, so no case can be taken for a repeat of an earlier,
    // still running transfer.
    int port = ClientPort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Request(c.opcode, c.name, ClientIP, ++port);
        const auto answer = One();
        EXPECT_EQ(answer.toPort, port);
        // A refusal comes from the listening port, while a served request is answered from a new
        // port of its own. A read starts with DATA (opcode 3) and a write with ACK (opcode 4).
        if (c.errorCode >= 0) {
            EXPECT_EQ(answer.fromPort, ListenPort);
            EXPECT_EQ(pk::Header(5, c.errorCode), answer.data.substr(0, 4));
        } else {
            EXPECT_NE(answer.fromPort, ListenPort) << "a transfer answers from a port of its own";
            EXPECT_EQ(answer.data.substr(0, 2), c.opcode == 1 ? pk::Header(3, 1).substr(0, 2) : "\x00\x04"s);
        }
    }
    // The name is 600 bytes of 'a'. It is refused with access violation, not file not found.
    Request(1, std::string(600, 'a'));
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(5, 2)) << "a name over 255 bytes";
    // The NUL ends the filename field early, so the fields that follow no longer make a valid
    // request, and nothing is answered.
    world.Inject(ClientIP, ClientPort, ListenPort, "\x00\x01"s + "fw\0.bin\0octet\0"s);
    EXPECT_TRUE(Sent().empty()) << "a NUL in the name leaves no valid request: nothing to answer";
    // Nothing outside the served folder was changed, and no file was created there by the "../up"
    // write.
    EXPECT_EQ(TempDir::ReadFile(dir / "secret"), "outside");
    EXPECT_FALSE(fs::exists(dir / "up"));
}

TEST_F(ServerSimTest, AReadSendsTheFileAndFreesItsSlotWhenDone)
{
    Serve();
    Request(1, "fw.bin");
    // The transfer counts as running as soon as the request is taken, before any ACK arrives.
    EXPECT_EQ(server->RunningTransfers(), 1);
    EXPECT_EQ(ReadToTheEnd(One()), pk::Pattern(700));
    // Lets the server's wait after the last block pass, so the transfer ends, frees its slot and
    // is reported.
    world.RunUntilIdle();
    EXPECT_EQ(server->RunningTransfers(), 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].Succeeded());
    EXPECT_EQ(finished[0].name, "fw.bin");
    // A successful read carries the SHA-256 of what it sent.
    EXPECT_FALSE(finished[0].transfer->Sha256().empty());
}

TEST_F(ServerSimTest, ARunningTransferIsWatchedBySnapshotsUnderOneIdFromStartToEnd)
{
    Serve();
    std::vector<ServedTransfer> started;
    // OnStarted fires while the request is being handled, so `started` already holds one entry
    // right after Request returns.
    server->OnStarted([&](const ServedTransfer& transfer) { started.push_back(transfer); });
    Request(1, "fw.bin");
    ASSERT_EQ(started.size(), 1u);
    const std::uint64_t id = started[0].id;
    EXPECT_EQ(started[0].clientAddress, ClientIP);
    EXPECT_EQ(started[0].clientPort, ClientPort);
    EXPECT_TRUE(started[0].read);
    EXPECT_EQ(started[0].name, "fw.bin");

    // Block 1 out, acknowledged: the snapshot shows the progress.
    const auto first = One();
    world.Inject(first.toAddress, first.toPort, first.fromPort, pk::Ack(1));
    const auto watched = server->RunningSnapshots();
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].id, id);
    // Only block 1 has been acknowledged: 512 of fw.bin's 700 bytes.
    EXPECT_EQ(watched[0].snapshot.bytesMoved, 512);
    EXPECT_TRUE(watched[0].snapshot.record.Entries().empty()) << "records only when asked for";
    const auto withRecord = server->RunningTransfer(id, true);
    ASSERT_TRUE(withRecord);
    EXPECT_FALSE(withRecord->snapshot.record.Entries().empty());
    // An id that was never given out yields an empty result.
    EXPECT_FALSE(server->RunningTransfer(id + 1, false));

    const auto last = One();
    world.Inject(last.toAddress, last.toPort, last.fromPort, pk::Ack(2));
    world.RunUntilIdle();
    // "missing" is not in the folder, so it is refused with file not found. The refusal is still
    // reported to OnFinished.
    Request(1, "missing", ClientIP, ClientPort + 1);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].id, id) << "the finished transfer keeps its id";
    EXPECT_TRUE(finished[0].Succeeded());
    EXPECT_NE(finished[1].id, id) << "a refusal has an id of its own";
    EXPECT_EQ(started.size(), 1u) << "a refused request starts nothing";
    EXPECT_TRUE(server->RunningSnapshots().empty());
}

TEST_F(ServerSimTest, EachUploadPolicyTreatsAnEarlierFileAsItSays)
{
    struct Case {
        const char* what;
        UploadPolicy policy;
        int errorCode;  // -1: written
        std::vector<std::string> listing;
    };
    // The file that exists before each upload. Its fate depends on the policy.
    const std::string earlier = "earlier";
    // The server's wall clock returns UploadTime, so the test can work out ahead of time the name
    // the earlier version will be kept under. The last argument 0 marks the first version kept at
    // that moment.
    const std::string kept = UploadPlace::VersionName("cfg", UploadTime, 0);
    const Case cases[] = {
        {"off", UploadPolicy::Off, 2, {"cfg"}},
        {"new names only", UploadPolicy::NewNames, 6, {"cfg"}},
        {"keep earlier versions", UploadPolicy::Versions, -1, {"cfg", kept}},
        {"replace", UploadPolicy::Replace, -1, {"cfg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The served folder is rebuilt for each case, so the expected listing holds only cfg and,
        // for Versions, the kept copy.
        fs::remove_all(served);
        fs::create_directories(served);
        TempDir::WriteFile(served / "cfg", earlier);
        ServeSettings settings;
        settings.uploads = c.policy;
        Serve(std::move(settings));
        Request(2, "cfg");
        const auto answer = One();
        if (c.errorCode >= 0) {
            EXPECT_EQ(answer.data.substr(0, 4), pk::Header(5, c.errorCode));
            EXPECT_EQ(TempDir::ReadFile(served / "cfg"), earlier);
        } else {
            // 1100 bytes is three blocks, the last one short.
            WriteToTheEnd(answer, pk::Pattern(1100));
            EXPECT_EQ(TempDir::ReadFile(served / "cfg"), pk::Pattern(1100));
        }
        std::vector<std::string> listing;
        for (const auto& entry : fs::directory_iterator(served)) {
            listing.push_back(entry.path().filename().string());
        }
        // Sorted, "cfg" comes before the kept name, because that name starts with "cfg." (see the
        // last check of the next test).
        std::sort(listing.begin(), listing.end());
        EXPECT_EQ(listing, c.listing);
        if (c.policy == UploadPolicy::Versions) {
            EXPECT_EQ(TempDir::ReadFile(served / kept), earlier);
        }
        // Destroys the server before the folder is replaced for the next case.
        server.reset();
    }
}

TEST_F(ServerSimTest, KeptVersionsAreMadeUniqueAndANewNameIsWrittenOnlyWhenComplete)
{
    ServeSettings settings;
    settings.uploads = UploadPolicy::Versions;
    Serve(std::move(settings));
    // Written after Serve, so the first upload finds an earlier file to keep.
    TempDir::WriteFile(served / "cfg", "first");
    const std::string full(512, 'x');
    // Both uploads happen at the same UploadTime, so the kept versions can only differ by the
    // counter: "first" becomes version 0, and full + "second" becomes version 1.
    for (const char* tail : {"second", "third"}) {
        Request(2, "cfg");
        const auto ack0 = One();
        // DATA goes to the transfer's own port, taken from the ACK 0.
        world.Inject(ClientIP, ClientPort, ack0.fromPort, pk::Data(1, full));
        EXPECT_EQ(One().data, pk::Ack(1));
        // After block 1 the name still holds the earlier contents, so a half-finished upload is
        // never seen under it.
        EXPECT_NE(TempDir::ReadFile(served / "cfg"), full + tail) << "not in place before the last block";
        // In place when the final ACK goes: a client told of success finds
        // its file there.
        world.Inject(ClientIP, ClientPort, ack0.fromPort, pk::Data(2, tail));
        EXPECT_EQ(One().data, pk::Ack(2));
        EXPECT_EQ(TempDir::ReadFile(served / "cfg"), full + tail);
        // Lets the final wait end before the next upload of the same name starts.
        world.Advance(3000);
        world.RunUntilIdle();
    }
    EXPECT_EQ(TempDir::ReadFile(served / "cfg"), full + "third");
    EXPECT_EQ(TempDir::ReadFile(served / UploadPlace::VersionName("cfg", UploadTime, 0)), "first");
    EXPECT_EQ(TempDir::ReadFile(served / UploadPlace::VersionName("cfg", UploadTime, 1)), full + "second");
    EXPECT_EQ(UploadPlace::VersionName("cfg", UploadTime, 1).substr(0, 4), "cfg.");
}

TEST_F(ServerSimTest, ABlockIsGrantedAtMostWhatFitsTheClientsFrame)
{
    Serve();
    // A blksize of 1468 fills a 1500-byte frame over IPv4: 1468 + 4 (TFTP) + 8 (UDP) + 20 (IPv4) =
    // 1500. The IPv6 header is 40 bytes, so over IPv6 only 1448 fits.
    const std::string asked = pk::Fields({{"blksize", "1468"}});
    const std::pair<const char*, const char*> cases[] = {{ClientIP, "1468"}, {"2001:db8::50", "1448"}};
    for (const auto& [client, granted] : cases) {
        SCOPED_TRACE(client);
        // Same port but different addresses, so the two requests are separate transfers.
        Request(1, "fw.bin", client, ClientPort, asked);
        EXPECT_EQ(One().data, pk::OptionAck({{"blksize", granted}}));
    }
}

TEST_F(ServerSimTest, ANameTakenDuringAnUploadIsRefusedInsteadOfTheFinalAck)
{
    ServeSettings settings;
    settings.uploads = UploadPolicy::NewNames;
    Serve(std::move(settings));
    Request(2, "late");
    const auto ack0 = One();
    // One full block, so the transfer goes on and the name is only checked again at the end.
    world.Inject(ClientIP, ClientPort, ack0.fromPort, pk::Data(1, std::string(512, 'x')));
    EXPECT_EQ(One().data, pk::Ack(1));
    // Another file takes the name while the upload is still running.
    TempDir::WriteFile(served / "late", "someone else's");
    world.Inject(ClientIP, ClientPort, ack0.fromPort, pk::Data(2, "tail"));
    // The last block is answered by ERROR 6 (file exists) instead of ACK 2.
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(5, 6)) << "the client is never told of a success";
    EXPECT_EQ(TempDir::ReadFile(served / "late"), "someone else's");
    // No name containing ".part" remains in the folder.
    for (const auto& entry : fs::directory_iterator(served)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << "nothing left behind";
    }
}

TEST_F(ServerSimTest, AnUploadTooLargeIsRefusedBeforeAnyDataAndAnAbandonedOneLeavesNothing)
{
    ServeSettings settings;
    settings.uploads = UploadPolicy::NewNames;
    settings.uploadLimitBytes = 1000;
    Serve(std::move(settings));
    // tsize 1001 is one byte over the 1000-byte limit and is refused with code 3 before any data
    // is sent.
    Request(2, "big", ClientIP, ClientPort, pk::Fields({{"tsize", "1001"}}));
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(5, 3));
    Request(2, "huge", ClientIP, ClientPort + 1, pk::Fields({{"tsize", "99999999999999999"}}));
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(5, 3)) << "more than any disk holds";

    // tsize equal to the limit is accepted, and the OACK echoes it.
    Request(2, "abandoned", ClientIP, ClientPort + 2, pk::Fields({{"tsize", "1000"}}));
    const auto oack = One();
    EXPECT_EQ(oack.data, pk::OptionAck({{"tsize", "1000"}}));
    world.Inject(ClientIP, ClientPort + 2, oack.fromPort, pk::Data(1, pk::Pattern(512)));
    // The client sends nothing after block 1, so the transfer gives up within this virtual minute.
    world.Advance(60000);  // the client is gone: the transfer gives up
    world.RunUntilIdle();
    EXPECT_EQ(server->RunningTransfers(), 0);
    // The constructor made four entries in the served folder. A fifth would be a leftover piece of
    // the abandoned upload.
    EXPECT_EQ(std::distance(fs::directory_iterator(served), fs::directory_iterator()), 4)
        << "fw.bin, sub, link-out and link-in, and no partial upload";
}

TEST_F(ServerSimTest, LimitsAnswerBusyAndASlotIsFreedWhenItsTransferEnds)
{
    ServeSettings settings;
    settings.maxTransfers = 2;
    settings.maxPerClient = 1;
    Serve(std::move(settings));
    Request(1, "fw.bin", ClientIP, ClientPort);
    const auto first = One();
    // The same address with a second port is over maxPerClient = 1. The busy error has code 0 and
    // comes from the listening port.
    Request(1, "fw.bin", ClientIP, ClientPort + 1);
    auto busy = One();
    EXPECT_EQ(busy.data, pk::Error(0, "Server busy, try again")) << "over the per-client limit";
    EXPECT_EQ(busy.fromPort, ListenPort);
    Request(1, "fw.bin", OtherClientIP, ClientPort);
    const auto second = One();
    EXPECT_EQ(second.data.substr(0, 4), pk::Header(3, 1));
    // A third address, while two transfers run, is over maxTransfers = 2.
    Request(1, "fw.bin", "192.0.2.52", ClientPort);
    EXPECT_EQ(One().data, pk::Error(0, "Server busy, try again")) << "over the overall limit";
    EXPECT_EQ(server->RunningTransfers(), 2);

    // When the first read ends, ClientIP has no running transfer, and only one transfer in total
    // is still running, so both limits have room again.
    ReadToTheEnd(first);
    world.RunUntilIdle();
    Request(1, "fw.bin", ClientIP, ClientPort + 1);
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(3, 1)) << "the slot is free again";
}

TEST_F(ServerSimTest, ARepeatedRequestIsTheRunningTransfer)
{
    Serve();
    Request(1, "fw.bin");
    const auto first = One();
    // The same request from the same address and port while its transfer runs is the same transfer
    // and gets no answer.
    for (int repeat = 0; repeat < 5; ++repeat) {
        Request(1, "fw.bin");
    }
    EXPECT_TRUE(Sent().empty()) << "no second transfer, no extra packet";
    EXPECT_EQ(server->RunningTransfers(), 1);
    // The repeats do not disturb the running read, which still delivers the whole file.
    EXPECT_EQ(ReadToTheEnd(first), pk::Pattern(700));
}

TEST_F(ServerSimTest, OnlyAllowedClientsGetAnyAnswer)
{
    ServeSettings settings;
    ASSERT_TRUE(settings.clients.Allow("192.0.2.0/28"));
    ASSERT_TRUE(settings.clients.Allow("2001:db8::/32"));
    ASSERT_TRUE(settings.clients.Allow("198.51.100.7"));
    Serve(std::move(settings));
    for (const char* allowed : {"192.0.2.15", "2001:db8:1::5", "198.51.100.7"}) {
        SCOPED_TRACE(allowed);
        Request(1, "fw.bin", allowed);
        EXPECT_EQ(One().data.substr(0, 4), pk::Header(3, 1));
    }
    // An IPv4-mapped IPv6 address outside every rule is refused as well.
    for (const char* refused : {"192.0.2.16", "2001:db9::5", "198.51.100.8", "::ffff:10.0.0.9"}) {
        SCOPED_TRACE(refused);
        Request(1, "fw.bin", refused);
        // A refused client gets no answer even for a missing file, so not even an error reply is
        // sent to it.
        Request(1, "missing", refused, ClientPort + 1);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST(ClientRules, NetworksAreReadStrictly)
{
    ClientRules rules;
    // Each of these is rejected: a prefix too long for its family, an empty, negative or malformed
    // prefix, a host name, a partial address or two prefixes.
    for (const char* bad : {"", "192.0.2.0/33", "2001:db8::/129", "192.0.2.0/", "192.0.2.0/-1", "192.0.2.0/8x",
                            "host.example", "192.0.2", "1.2.3.4/24/8"}) {
        EXPECT_FALSE(rules.Allow(bad)) << bad;
    }
    // The rejected entries added nothing, and a rules object with no entries allows everyone.
    EXPECT_TRUE(rules.AllowsEveryone());
    ASSERT_TRUE(rules.Allow("10.1.2.3/15"));
    EXPECT_TRUE(rules.Allows("10.0.255.1"));
    EXPECT_TRUE(rules.Allows("10.1.0.1"));
    EXPECT_FALSE(rules.Allows("10.2.0.1"));
    EXPECT_FALSE(rules.Allows("not an address"));
    ASSERT_TRUE(rules.Allow("fe80::/10"));
    // An address with a zone index still matches the link-local range.
    EXPECT_TRUE(rules.Allows("fe80::1%eth0"));
}

TEST_F(ServerSimTest, FromTheListeningPortEachClientPortGetsItsOwnTransfer)
{
    ServeSettings settings;
    settings.answerFromListeningPort = true;
    settings.uploads = UploadPolicy::NewNames;
    Serve(std::move(settings));
    Request(1, "fw.bin", ClientIP, ClientPort);
    const auto read = One();
    Request(2, "up", ClientIP, ClientPort + 1);
    const auto ack0 = One();
    // Both the read and the write answer from port 69. Only the client port tells them apart.
    EXPECT_EQ(read.fromPort, ListenPort);
    EXPECT_EQ(ack0.fromPort, ListenPort);
    EXPECT_EQ(ack0.data, pk::Ack(0));
    // Interleaved: each datagram reaches the transfer of its client port.
    world.Inject(ClientIP, ClientPort + 1, ListenPort, pk::Data(1, "uploaded"));
    EXPECT_EQ(One().data, pk::Ack(1));
    // An ACK from a client port with no transfer is dropped without an answer.
    world.Inject(ClientIP, ClientPort + 2, ListenPort, pk::Ack(1));
    EXPECT_TRUE(Sent().empty()) << "a port with no transfer is nobody's";
    EXPECT_EQ(ReadToTheEnd(read), pk::Pattern(700));
    // Lets the upload's final wait pass before its contents are checked.
    world.Advance(3000);
    world.RunUntilIdle();
    EXPECT_EQ(TempDir::ReadFile(served / "up"), "uploaded");
    EXPECT_EQ(server->RunningTransfers(), 0);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_TRUE(finished[0].Succeeded() && finished[1].Succeeded());
}

TEST_F(ServerSimTest, AnUnreachableNoticeOnTheListeningPortReachesTheTransferOfThatClientPort)
{
    // The same steps run once with answers from the listening port and once with a port per
    // transfer. Only in the first mode does a notice received on the listening port concern a
    // running transfer.
    for (const bool fromListeningPort : {true, false}) {
        SCOPED_TRACE(fromListeningPort ? "answering from the listening port" : "a port per transfer");
        finished.clear();
        ServeSettings settings;
        settings.answerFromListeningPort = fromListeningPort;
        Serve(std::move(settings));
        Request(1, "fw.bin", ClientIP, ClientPort);
        const auto told = One();
        Request(1, "fw.bin", ClientIP, ClientPort + 1);
        const auto other = One();
        // Three notices arrive on the listening port: one from the client port of the first read,
        // one from a port with no transfer, and one from another address.
        world.AnswerUnreachable(ListenPort, ClientIP, ClientPort);
        world.AnswerUnreachable(ListenPort, ClientIP, ClientPort + 7);  // no transfer there
        world.AnswerUnreachable(ListenPort, OtherClientIP, ClientPort);
        EXPECT_TRUE(Sent().empty()) << "a notice is never answered";
        // A single notice does not end a transfer. Both reads still complete.
        ReadToTheEnd(told);
        ReadToTheEnd(other);
        world.Advance(3000);
        ASSERT_EQ(finished.size(), 2u);
        for (const auto& done : finished) {
            ASSERT_TRUE(done.Succeeded());
            // With a port per transfer, the listening socket serves no transfer, so no transfer
            // counts the notice. When answering from the listening port, only the read from
            // ClientPort counts it, once.
            const bool concerned = fromListeningPort && done.clientPort == ClientPort;
            EXPECT_EQ(done.transfer->UnreachableAnswers(), concerned ? 1 : 0) << "client port " << done.clientPort;
        }
        // Destroys the server before the next round binds the same port.
        server.reset();
    }
}

TEST_F(ServerSimTest, OstrelsOwnClientReadsAndWritesOverALossyNetworkThroughTheListeningPort)
{
    ServeSettings settings;
    settings.answerFromListeningPort = true;
    settings.uploads = UploadPolicy::Replace;
    // Sets the block size and window the server grants. The client is expected to end up with a
    // window of 16.
    settings.allows = {TFTP_Options::BlockSizeIPv4, 16};
    Serve(std::move(settings));
    world.SetLatency(3);
    // Random loss and duplication, each with a fixed seed, so runs repeat exactly.
    world.SetDropRate(0.05, 20261213);
    world.SetDuplicateRate(0.05, 2);
    // Neither size is a multiple of 1468, so each transfer ends with a short block.
    RunOwnClientBothWays(pk::Pattern(200 * 1468 + 7, 3), pk::Pattern(200 * 1468 + 9, 5), 16, 3600 * 1000);
}

TEST_F(ServerSimTest, OurOwnClientAndServerOverAFaultyNetworkNeverWaitOnAStretchedTimer)
{
    // Windows of 64 through loss, duplicates and reordering. An answer
    // that waited for the peer's timer (an OACK repeated, an ACK that
    // leaves blocks out) is no round trip: taken as one, it once stretched
    // the timer and the loss evidence to 3 s, and with this seed every
    // later loss waited for them (400 s for 1 MB). A few seconds is right.
    ServeSettings settings;
    settings.answerFromListeningPort = true;
    settings.uploads = UploadPolicy::Replace;
    Serve(std::move(settings));
    testsupport::FaultSettings faults;
    faults.lossRate = 0.05;
    faults.duplicateRate = 0.05;
    faults.reorderRate = 0.05;
    faults.seed = 3;
    world.SetFaults(faults);
    // One megabyte, moved both ways in windows of 64 within a virtual minute.
    const std::string file = pk::Pattern(1024 * 1024, 3);
    RunOwnClientBothWays(file, file, 64, 60 * 1000);
}

// A clock by which every file in the folder has settled: its digests may
// be remembered.
std::time_t SettledClock()
{
    // Set the seconds a file must stay unchanged, plus one, ahead of the real time, so a file
    // written during the test already counts as settled.
    return std::time(nullptr) + DigestCache::SettleSeconds + 1;
}

// Reference digests, computed in one pass, for comparison with what a transfer reports.
std::pair<std::string, std::string> DigestsOf(const std::string& bytes)
{
    Digests digests;
    digests.Add(bytes);
    digests.Finish();
    return {digests.Sha256(), digests.Md5()};
}

TEST_F(ServerSimTest, EachReadTellsTheDigestsOfWhatItSentWhetherHashedOrRemembered)
{
    // The second read of a settled file takes the digests the first one
    // computed; once the file has changed, they are computed again.
    ServeSettings settings;
    settings.answerFromListeningPort = true;
    // Set before Serve, which hands the clock to the server.
    wallClock = SettledClock;
    Serve(std::move(settings));
    const std::string first = pk::Pattern(5000, 1);
    const std::string second = pk::Pattern(5000, 2);
    TempDir::WriteFile(served / "image.bin", first);
    // The order matters: the second read must find the digests the first one left, and the third
    // must find the file changed.
    for (const auto& [bytes, what] :
         {std::pair(first, "hashed"), std::pair(first, "remembered"), std::pair(second, "changed, hashed again")}) {
        SCOPED_TRACE(what);
        // The file is rewritten only before the third read.
        if (bytes == second) {
            TempDir::WriteFile(served / "image.bin", second);
        }
        const auto client = RunOwnClient(false, "image.bin", 60 * 1000);
        ASSERT_EQ(client->GetStage(), TransferStage::Succeeded) << client->TerminationErrorString();
        ASSERT_TRUE(finished.back().Succeeded());
        const TFTP_Base& sent = *finished.back().transfer;
        EXPECT_EQ(std::pair(sent.Sha256(), sent.Md5()), DigestsOf(bytes));
    }
}

TEST_F(ServerSimTest, ReadsOfOneFileAtOnceEachTellItsDigestsThoughOneStopsHalfWay)
{
    // Three devices fetch one settled file at once and share its hashing:
    // A leads and gives up half-way; B, behind it, reads on past where A
    // stopped; C joins late, overtakes B and finishes first.
    wallClock = SettledClock;
    Serve();
    // 20 × 512 + 100 = 10340 bytes, which is 20 full blocks and a 100-byte block 21.
    const std::string image = pk::Pattern(20 * 512 + 100, 3);
    TempDir::WriteFile(served / "image.bin", image);
    // Acknowledges a block; the next one.
    const auto next = [this](const sim::SentDatagram& data) {
        // The block number is bytes 2 and 3 of the DATA header, high byte first. For example 0x00
        // 0x0F is block 15.
        const int block = static_cast<unsigned char>(data.data[2]) * 256 + static_cast<unsigned char>(data.data[3]);
        world.Inject(data.toAddress, data.toPort, data.fromPort, pk::Ack(block));
        // After a short last block there is nothing more to wait for, so an empty datagram is
        // returned, which stops readOn.
        return data.data.size() < 4 + 512 ? sim::SentDatagram{} : One();
    };
    // Reads on from a block to the end; the bytes from that block on.
    const auto readOn = [&next](sim::SentDatagram data) {
        std::string bytes;
        for (; !data.data.empty(); data = next(data)) {
            bytes += data.data.substr(4);
        }
        return bytes;
    };
    const auto start = [this](int port) {
        Request(1, "image.bin", ClientIP, port);
        return One();
    };
    const int a = ClientPort, b = ClientPort + 1, c = ClientPort + 2;
    // A and B each start with block 1 in hand.
    sim::SentDatagram atA = start(a);
    sim::SentDatagram atB = start(b);
    for (int i = 0; i < 10; ++i) {
        // Ten ACKs move A to block 11, and then five move B to block 6.
        atA = next(atA);
    }
    for (int i = 0; i < 5; ++i) {
        atB = next(atB);
    }
    // An ERROR from A's client port to A's transfer port ends A half-way.
    world.Inject(ClientIP, a, atA.fromPort, pk::Error(0, "stopped"));
    for (int i = 0; i < 10; ++i) {
        // Ten more ACKs take B to block 16, past where A stopped.
        atB = next(atB);
    }
    // C reads all 21 blocks while B waits at block 16, so C finishes first.
    EXPECT_EQ(readOn(start(c)), image);
    // B holds block 16, so it reads from byte 15 × 512 to the end.
    EXPECT_EQ(readOn(atB), image.substr(15 * 512));
    world.Advance(3000);

    ASSERT_EQ(finished.size(), 3u);
    for (const FinishedTransfer& done : finished) {
        SCOPED_TRACE(done.clientPort);
        const TFTP_Base& sent = *done.transfer;
        if (done.clientPort == a) {
            EXPECT_FALSE(done.Succeeded());
            // A stopped before the end and reports no digest.
            EXPECT_TRUE(sent.Sha256().empty());
        } else {
            EXPECT_TRUE(done.Succeeded());
            EXPECT_EQ(std::pair(sent.Sha256(), sent.Md5()), DigestsOf(image));
        }
    }
}

TEST_F(ServerSimTest, ASocketBoundByTheHelperIsListenedOnAndAnythingElseRefused)
{
    // A socket bound elsewhere (on loopback, port chosen by the system):
    // the simulated host listens on its port in its place.
    const int bound = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&at), &length), 0);
    const int port = ntohs(at.sin_port);
    ServeSettings settings;
    settings.folder = served;
    settings.port = port;
    TFTPServer adopting(settings);
    // Start with a descriptor takes over the bound socket instead of binding one. The simulated
    // host listens on that socket's port.
    ASSERT_FALSE(adopting.Start(bound));
    EXPECT_EQ(adopting.Port(), port);
    world.Inject(ClientIP, ClientPort, port, pk::Request(1, "fw.bin", "octet"));
    // A read requested on the adopted port is served in full.
    EXPECT_EQ(ReadToTheEnd(One()), pk::Pattern(700));
    adopting.Stop();

    int pipeEnds[2];
    // A pipe's read end is a descriptor but not a socket, so Start refuses it and reports the
    // socket as the problem.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    TFTPServer refusing(settings);
    const auto problem = refusing.Start(pipeEnds[0]);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->part, TFTPServer::StartProblem::Part::Socket);
    EXPECT_FALSE(refusing.Serving());
    // F_GETFD fails on a closed descriptor, which shows the refused one was closed. The write end
    // is still the test's to close.
    EXPECT_EQ(::fcntl(pipeEnds[0], F_GETFD), -1) << "refused, and closed";
    ::close(pipeEnds[1]);
}

TEST_F(ServerSimTest, AClientThatNeverAcknowledgesIsGivenUpAndItsSlotFreed)
{
    ServeSettings settings;
    // With one transfer per client, the last request below can only be served once the silent
    // transfer has freed its slot.
    settings.maxPerClient = 1;
    Serve(std::move(settings));
    Request(1, "fw.bin");
    const auto data1 = One();
    int repeats = 0;
    // Up to a minute of virtual time in one-second steps, stopping as soon as the transfer is
    // gone.
    for (int second = 0; second < 60 && server->RunningTransfers() > 0; ++second) {
        world.Advance(1000);
        for (const auto& sent : Sent()) {
            EXPECT_EQ(sent.data, data1.data) << "only DATA 1 again, on the timer";
            ++repeats;
        }
    }
    // Every repeat is DATA 1. There are exactly MaxRetries of them after the first send before the
    // server gives up.
    EXPECT_EQ(repeats, TFTP_Base::MaxRetries);
    EXPECT_EQ(server->RunningTransfers(), 0);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(finished[0].Succeeded());
    // A new port from the same address is served, so the slot is free.
    Request(1, "fw.bin", ClientIP, ClientPort + 1);
    EXPECT_EQ(One().data.substr(0, 4), pk::Header(3, 1));
}

TEST_F(ServerSimTest, StoppingTellsEveryRunningClient)
{
    Serve();
    Request(1, "fw.bin");
    One();
    // Stop sends ERROR code 0 to every running client and reports the transfer as finished.
    server->Stop();
    const auto told = One();
    EXPECT_EQ(told.data.substr(0, 4), pk::Header(5, 0));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(server->Serving());
    // No port is left bound in the world, neither the listening port nor the transfer's own.
    EXPECT_TRUE(world.BoundPorts().empty());
}

}  // namespace
}  // namespace ostrel
