// The server's faces: a read request answered with a file, a write request
// received into one, with and without options, the client played by the test
// in the simulation; and both roles of the engine talking to each other over
// a lossy, duplicating network.

#include "SimTransferFixture.h"
#include "engine/TFTP_Request.h"
#include "engine/TFTP_ServedRead.h"
#include "engine/TFTP_ServedWrite.h"

namespace ostrel {
namespace {

namespace pk = testsupport::packets;
using namespace std::string_literals;
using pk::Fields;
using pk::OptionAck;

TEST(TFTPRequest, OnlyAWellFormedReadOrWriteRequestIsOne)
{
    struct Case {
        const char* what;
        std::string packet;
        bool request;
        std::string mode;
        std::string options;
    };
    // Parse accepts only opcodes 1 and 2 with a non-empty name and a known mode closed by its zero
    // byte. The mode is lowercased, so "NetASCII" reads as "netascii". Everything after the mode
    // is kept raw as OptionFields, even a password with its zero byte. A 1100-byte name is
    // rejected for length.
    const Case cases[] = {
        {"a read", pk::Request(1, "fw.bin", "octet"), true, "octet", ""},
        {"a write, mode in any case", pk::Request(2, "r1.cfg", "NetASCII"), true, "netascii", ""},
        {"with options", pk::Request(1, "a", "octet") + Fields({{"blksize", "1468"}}), true, "octet",
         Fields({{"blksize", "1468"}})},
        {"with a password after the mode", pk::Request(2, "a", "octet", "secret"), true, "octet", "secret\0"s},
        {"another opcode", pk::Ack(1), false, "", ""},
        {"an empty name", pk::Request(1, "", "octet"), false, "", ""},
        {"no mode", "\x00\x01name\x00"s, false, "", ""},
        {"a mode without its zero byte", "\x00\x01name\x00octet"s, false, "", ""},
        {"an unknown mode", pk::Request(1, "a", "binary"), false, "", ""},
        {"an opcode with its high byte set",
         "\x01\x01"
         "a\x00octet\x00"s,
         false, "", ""},
        {"longer than any client sends", pk::Request(1, std::string(1100, 'a'), "octet"), false, "", ""},
        {"nothing but an opcode", "\x00\x01"s, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto request = TFTP_Request::Parse(c.packet);
        ASSERT_EQ(request.has_value(), c.request);
        if (request) {
            EXPECT_EQ(request->Mode(), c.mode);
            EXPECT_EQ(request->OptionFields(), c.options);
        }
    }
}

// Fixture for the served side: the test plays a client at a fixed address and port. allows caps
// what option negotiation may grant, as the OACK test shows: block size 1468 and window 8.
class ServedTest : public SimTransferFixture {
protected:
    static constexpr const char* ClientIP = "192.0.2.50";
    static constexpr int ClientPort = 2001;
    const TFTP_Options::ServerAllows allows{1468, 8};

    // A failed parse is marked as a test failure; callers pass only requests that parse.
    static TFTP_Request Parsed(const std::string& packet)
    {
        auto request = TFTP_Request::Parse(packet);
        EXPECT_TRUE(request);
        return *request;
    }
    // port defaults to the client's own; another value plays a stranger at the same address.
    void FromClient(const TFTP_Base& transfer, const std::string& data, int port = ClientPort)
    {
        world.Inject(ClientIP, port, transfer.MyPort(), data);
    }
    // Exactly one datagram went to the client from the transfer's own port.
    std::string ToClient(const TFTP_Base& transfer)
    {
        const auto sent = OnlySent();
        EXPECT_EQ(sent.toAddress, ClientIP);
        EXPECT_EQ(sent.toPort, ClientPort);
        EXPECT_EQ(sent.fromPort, transfer.MyPort());
        return sent.data;
    }
};

TEST_F(ServedTest, AReadIsAnsweredFromAPortOfItsOwnInLockStep)
{
    const std::string content = pk::Pattern(1030);
    auto served = TFTP_ServedRead::Create();
    ASSERT_TRUE(served->Serve(Parsed(pk::Request(1, "fw.bin", "octet")), ClientIP, ClientPort,
                              LocalFile("fw.bin", content), allows));
    // The served transfer answers from a port of its own, not the request port.
    EXPECT_NE(served->MyPort(), 69);
    EXPECT_EQ(ToClient(*served), pk::Data(1, content.substr(0, 512)));
    // With no ACK, block 1 goes out again after 3000 ms.
    world.Advance(3000);
    EXPECT_EQ(ToClient(*served), pk::Data(1, content.substr(0, 512))) << "repeated on the plain period";
    FromClient(*served, pk::Ack(1));
    EXPECT_EQ(ToClient(*served), pk::Data(2, content.substr(512, 512)));
    // ACK 1 again, after block 2 has gone, triggers nothing.
    FromClient(*served, pk::Ack(1));
    EXPECT_TRUE(Sent().empty()) << "a repeated ACK is never answered in lock-step";
    FromClient(*served, pk::Ack(2));
    // 1030 bytes is 512 + 512 + 6, so block 3 holds 6 bytes and, being short, is final.
    EXPECT_EQ(ToClient(*served), pk::Data(3, content.substr(1024)));
    EXPECT_EQ(served->GetStage(), TransferStage::FinalBlock);
    FromClient(*served, pk::Ack(3));
    EXPECT_EQ(served->GetStage(), TransferStage::Succeeded);
    // BytesMoved counts payload bytes only, not headers.
    EXPECT_EQ(served->BytesMoved(), 1030);
}

TEST_F(ServedTest, AReadWithOptionsIsOfferedWhatTheServerAllowsAndSentOnAck0)
{
    const std::string content = pk::Pattern(5000);
    auto served = TFTP_ServedRead::Create();
    // Worked: blksize 1000 is within 1468 and is granted. windowsize 64 is cut to the allowed 8.
    // tsize 0 is answered with the file's size, 5000. timeout 1 is granted.
    const std::string asked = Fields({{"blksize", "1000"}, {"windowsize", "64"}, {"tsize", "0"}, {"timeout", "1"}});
    ASSERT_TRUE(served->Serve(Parsed(pk::Request(1, "fw.bin", "octet") + asked), ClientIP, ClientPort,
                              LocalFile("fw.bin", content), allows));
    const std::string oack =
        "\x00\x06"s + Fields({{"blksize", "1000"}, {"windowsize", "8"}, {"tsize", "5000"}, {"timeout", "1"}});
    EXPECT_EQ(ToClient(*served), oack);
    EXPECT_EQ(served->Phase(), TransferPhase::OfferingOptions);
    // The unanswered OACK is repeated after 1000 ms, the granted timeout of one second.
    world.Advance(1000);
    EXPECT_EQ(ToClient(*served), oack) << "the OACK is repeated until answered";
    // While the offer stands, any packet but ACK 0 goes unanswered.
    FromClient(*served, pk::Data(1, "x"));
    EXPECT_TRUE(Sent().empty()) << "only ACK 0 answers it";
    FromClient(*served, pk::Ack(0));
    auto sent = Sent();
    // 5000 / 1000 gives five full blocks plus an empty sixth, all within a window of 8, so ACK 0
    // releases all six at once.
    ASSERT_EQ(sent.size(), 6u) << "the whole file in one window";
    EXPECT_EQ(sent[5].data, pk::Data(6, ""));
    FromClient(*served, pk::Ack(6));
    EXPECT_EQ(served->GetStage(), TransferStage::Succeeded);
}

TEST_F(ServedTest, AWriteIsAcknowledgedAndItsFileMovesIntoPlaceAfterTheFinalWait)
{
    struct Case {
        const char* what;
        std::string options;
        std::string firstAnswer;
        std::size_t blockSize;
    };
    // Plain requests are answered with ACK 0; with options, the answer is an OACK that echoes
    // blksize 100 and tsize 250.
    const Case cases[] = {
        {"plain", "", pk::Ack(0), 512},
        {"with options", Fields({{"blksize", "100"}, {"tsize", "250"}}),
         "\x00\x06"s + Fields({{"blksize", "100"}, {"tsize", "250"}}), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two full blocks plus 50 bytes, so block 3 is short and final: 1074 bytes plain, and 250
        // with options, matching the tsize asked.
        const std::string content = pk::Pattern(c.blockSize * 2 + 50);
        auto served = TFTP_ServedWrite::Create();
        ASSERT_TRUE(served->Serve(Parsed(pk::Request(2, "up.bin", "octet") + c.options), ClientIP, ClientPort,
                                  LocalFile(std::string("up-") + c.what), allows));
        EXPECT_EQ(ToClient(*served), c.firstAnswer);
        for (std::size_t block = 1; block <= 3; ++block) {
            FromClient(
                *served,
                pk::Data(static_cast<std::int64_t>(block), content.substr((block - 1) * c.blockSize, c.blockSize)));
            EXPECT_EQ(ToClient(*served), pk::Ack(static_cast<std::int64_t>(block)));
        }
        EXPECT_EQ(served->GetStage(), TransferStage::FinalBlock);
        FromClient(*served, pk::Data(3, content.substr(2 * c.blockSize)));
        EXPECT_EQ(ToClient(*served), pk::Ack(3)) << "a repeated last block: our final ACK was lost";
        // The 3000 ms wait ends and the file is moved into place under its name.
        world.Advance(3000);
        EXPECT_EQ(served->GetStage(), TransferStage::Succeeded);
        EXPECT_EQ(Contents(std::string("up-") + c.what), content);
    }
}

TEST_F(ServedTest, AFileThatCannotBeServedIsRefusedToTheClient)
{
    auto missing = TFTP_ServedRead::Create();
    EXPECT_FALSE(missing->Serve(Parsed(pk::Request(1, "nothing.bin", "octet")), ClientIP, ClientPort,
                                LocalFile("nothing.bin"), allows));
    // Only the first four bytes are compared: opcode 5 with code 1, leaving the text free.
    EXPECT_EQ(ToClient(*missing).substr(0, 4), pk::Header(5, 1));
    EXPECT_EQ(missing->Origin(), TFTP_Base::FailureOrigin::LocalFile);

    auto noFolder = TFTP_ServedWrite::Create();
    EXPECT_FALSE(noFolder->Serve(Parsed(pk::Request(2, "x", "octet")), ClientIP, ClientPort,
                                 std::make_shared<FolderItem>(dir / "no-such-folder" / "x"), allows));
    EXPECT_EQ(ToClient(*noFolder).substr(0, 4), pk::Header(5, 1));

    // A write request handed to the read side fails and sends nothing at all.
    auto wrongKind = TFTP_ServedRead::Create();
    EXPECT_FALSE(
        wrongKind->Serve(Parsed(pk::Request(2, "x", "octet")), ClientIP, ClientPort, LocalFile("x", "x"), allows));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ServedTest, StrangersAreTurnedAwayFromTheFirstPacket)
{
    auto served = TFTP_ServedRead::Create();
    ASSERT_TRUE(served->Serve(Parsed(pk::Request(1, "fw.bin", "octet")), ClientIP, ClientPort,
                              LocalFile("fw.bin", "tiny"), allows));
    ToClient(*served);
    // Another port is refused with error 5 from the first packet, before any ACK has been
    // accepted.
    FromClient(*served, pk::Ack(1), ClientPort + 1);
    const auto refused = OnlySent();
    EXPECT_EQ(refused.toPort, ClientPort + 1);
    EXPECT_EQ(refused.data.substr(0, 4), pk::Header(5, 5));
    // Another address gets no answer at all.
    world.Inject(OtherIP, ClientPort, served->MyPort(), pk::Ack(1));
    EXPECT_TRUE(Sent().empty());
    // "tiny" fits one short block, so the transfer is in FinalBlock, and the real ACK 1 then ends
    // it.
    EXPECT_EQ(served->GetStage(), TransferStage::FinalBlock);
    FromClient(*served, pk::Ack(1));
    EXPECT_EQ(served->GetStage(), TransferStage::Succeeded);
}

// Both roles of the engine over one simulated network: the client's
// datagrams to the server's address reach the served transfer, and the
// served transfer's to the client's address come back from the server's.
class BothRolesTest : public SimTransferFixture {
protected:
    // A window of 16: with 5 % of blocks lost, a window of 64 costs more
    // than the file again whoever sends it (a block lost costs the rest of
    // its window, RFC 7440).
    const TFTP_Options::ServerAllows allows{TFTP_Options::BlockSizeIPv4, 16};
    // The one transfer started by the first request. Later requests, including a client's repeats,
    // are ignored while it is set.
    std::shared_ptr<TFTP_Base> served;
    // Counts the DATA packets the client sends, for the upload's loss bound.
    std::size_t data = 0;

    // The server's request port: a request starts the served transfer.
    void ListenWith(const std::function<std::shared_ptr<TFTP_Base>(const TFTP_Request&, int clientPort)>& serve)
    {
        // A valid request starts the served transfer and then adds two routes. Datagrams to the
        // served port are delivered to it as coming from the client's local address, and datagrams
        // to the client's port come back as from the server's address and served port, so each
        // side sees the other where it expects.
        world.AddPeer(ServerIP, 69, [this, serve](const sim::SentDatagram& d) {
            const auto request = TFTP_Request::Parse(d.data);
            if (!request || served) {
                return;
            }
            served = serve(*request, d.fromPort);
            const int servedPort = served->MyPort();
            world.AddPeer(ServerIP, servedPort, [this, servedPort](const sim::SentDatagram& toServer) {
                world.Inject(sim::SimWorld::LocalAddressV4, toServer.fromPort, servedPort, toServer.data);
            });
            world.AddPeer(sim::SimWorld::LocalAddressV4, d.fromPort, [this, servedPort](const sim::SentDatagram& back) {
                world.Inject(ServerIP, servedPort, back.toPort, back.data);
            });
        });
    }
    // Counts each datagram the client sends whose first two bytes are the DATA opcode. The served
    // transfer is then also run to its end, since it can finish after the client.
    void Run(const TFTP_Base& client)
    {
        RunToTheEnd(client, 10,
                    [this](const sim::SentDatagram& d) { data += d.data.substr(0, 2) == "\x00\x03"s ? 1 : 0; });
        RunToTheEnd(*served, 10);
    }
};

TEST_F(BothRolesTest, AFileGoesBothWaysOverALossyDuplicatingNetworkWithOptions)
{
    // Latency, loss and duplication apply to every datagram in both directions.
    world.SetLatency(3);
    world.SetDropRate(0.05, 20261213);
    world.SetDuplicateRate(0.05, 2);
    // 300 full 1468-byte blocks plus a short tail of 7 or 9 bytes, so each file ends on a short
    // block.
    const std::string upload = pk::Pattern(300 * 1468 + 7, 3);
    const std::string download = pk::Pattern(300 * 1468 + 9, 5);
    testsupport::TempDir::WriteFile(dir / "served-down.bin", download);

    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "a write" : "a read");
        // Cleared on each pass so the listener's guard accepts the new request.
        served.reset();
        data = 0;
        ListenWith([this](const TFTP_Request& request, int clientPort) -> std::shared_ptr<TFTP_Base> {
            const std::string address = sim::SimWorld::LocalAddressV4;
            if (request.IsRead()) {
                auto read = TFTP_ServedRead::Create();
                read->Serve(request, address, clientPort, LocalFile("served-down.bin"), allows);
                return read;
            }
            auto write = TFTP_ServedWrite::Create();
            write->Serve(request, address, clientPort, LocalFile("served-up.bin"), allows);
            return write;
        });
        std::shared_ptr<TFTP_Base> client;
        if (up) {
            client = TFTP_Writer::Create();
        } else {
            client = TFTP_Reader::Create();
        }
        client->SetNegotiateOptions(true);
        ASSERT_TRUE(client->StartTransfer(up ? LocalFile("up.bin", upload) : LocalFile("down.bin"), ServerIP, "", 0));
        Run(*client);
        ASSERT_EQ(client->GetStage(), TransferStage::Succeeded) << client->TerminationErrorString();
        ASSERT_EQ(served->GetStage(), TransferStage::Succeeded) << served->TerminationErrorString();
        EXPECT_TRUE(client->OptionsInEffect());
        // The window in effect is the server's cap of 16.
        EXPECT_EQ(client->WindowSize(), 16);
        if (up) {
            EXPECT_TRUE(Contents("served-up.bin") == upload) << "byte for byte";
            // 301 blocks make the upload, and at most twice that many DATA packets is the bound
            // the loss and resent windows must stay under.
            EXPECT_LE(data, 2 * 301u) << "losses cost less than the file again";
        } else {
            EXPECT_TRUE(Contents("down.bin") == download) << "byte for byte";
        }
        // Removes this pass's request listener and served route so the next request starts a new
        // transfer.
        world.RemovePeer(ServerIP, 69);
        world.RemovePeer(ServerIP, served->MyPort());
    }
}

}  // namespace
}  // namespace ostrel
