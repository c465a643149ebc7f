/*
 * Plays the server side of TFTP inside a SimWorld. The request port feeds OnRequest, which parses
 * and records each request and hands it to StartSession. StartSession opens a peer on a fresh
 * transfer port, and that port's packets go through OnTransferPacket to HandleAck for downloads or
 * HandleData for uploads. All sending goes through Send, which keeps each session's last packet
 * for answering a repeated request. Sessions stay in sessions_ after they finish, until the server
 * is destroyed.
 */
#include "support/ScriptedTftpServer.h"

#include "support/TftpPackets.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace ostrel::testsupport {

namespace {

using packets::BlockNumberSpan;
using packets::HeaderSize;
using packets::OpAck;
using packets::OpData;
using packets::OpError;
using packets::OpOptionAck;
using packets::OpReadRequest;
using packets::OpWriteRequest;

int Byte(const std::string& packet, std::size_t offset)
{
    // Unsigned byte value, or -1 past the end, so a packet that is too short never matches an
    // opcode.
    return offset < packet.size() ? static_cast<unsigned char>(packet[offset]) : -1;
}

int WireBlockOf(const std::string& packet)
{
    if (packet.size() < HeaderSize) {
        return -1;
    }
    // Big-endian number from bytes 2 and 3: bytes 0x01 0x02 give 258.
    return Byte(packet, 2) * 256 + Byte(packet, 3);
}

int Wire(std::int64_t block)
{
    // Block counts keep growing past 65535 while the wire number wraps: 65536 becomes 0 and 65537
    // becomes 1.
    return static_cast<int>(block % BlockNumberSpan);
}

// The zero-terminated fields after the opcode of a request.
std::vector<std::string> RequestFields(const std::string& packet)
{
    std::vector<std::string> fields;
    std::size_t start = 2;
    while (start < packet.size()) {
        const auto end = packet.find('\0', start);
        // Trailing bytes without a terminating zero are dropped, not returned as a field.
        if (end == std::string::npos) {
            break;
        }
        fields.push_back(packet.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

}  // namespace

ScriptedTftpServer::ScriptedTftpServer(sim::SimWorld& world, std::string address, int requestPort, int transferPort)
    : world_(world)
    , address_(std::move(address))
    , requestPort_(requestPort)
    , nextTransferPort_(transferPort)
{
    // Only the request port is open at first; each request opens its own transfer port in
    // StartSession.
    world_.AddPeer(address_, requestPort_, [this](const sim::SentDatagram& d) { OnRequest(d); });
}

ScriptedTftpServer::~ScriptedTftpServer()
{
    // Every callback captures this, so the request peer and every session peer, finished ones
    // included, must go before the object does.
    world_.RemovePeer(address_, requestPort_);
    for (const auto& [port, session] : sessions_) {
        world_.RemovePeer(address_, port);
    }
}

void ScriptedTftpServer::GrantOptions(int largestBlockSize, int largestWindowSize)
{
    largestBlockSize_ = largestBlockSize;
    largestWindowSize_ = largestWindowSize;
}

void ScriptedTftpServer::SetFile(const std::string& name, std::string content)
{
    files_[name] = std::move(content);
}

std::optional<std::string> ScriptedTftpServer::File(const std::string& name) const
{
    const auto it = files_.find(name);
    if (it == files_.end()) {
        return std::nullopt;
    }
    return it->second;
}

ScriptedTftpServer::Session* ScriptedTftpServer::SessionForClient(int clientPort)
{
    for (auto& [port, session] : sessions_) {
        // Matches by client port alone, so a new request from a port whose session already exists,
        // even a finished one, is answered as a repeat.
        if (session.clientPort == clientPort) {
            return &session;
        }
    }
    return nullptr;
}

void ScriptedTftpServer::OnRequest(const sim::SentDatagram& datagram)
{
    const int opcode = Byte(datagram.data, 1);
    if (Byte(datagram.data, 0) != 0 || (opcode != OpReadRequest && opcode != OpWriteRequest)) {
        return;
    }
    if (Session* session = SessionForClient(datagram.fromPort)) {
        // The client repeated its request: our answer was lost.
        world_.Inject(address_, session->transferPort, session->clientPort, session->lastSent);
        return;
    }
    const auto fields = RequestFields(datagram.data);
    Request request;
    request.opcode = opcode;
    request.fileName = fields.size() > 0 ? fields[0] : std::string();
    request.mode = fields.size() > 1 ? fields[1] : std::string();
    // Exactly three fields count as a password. From four on, the fields after the mode are
    // name/value pairs: {f, octet, blksize, 1428} gives blksize=1428, and an odd last field is
    // dropped.
    if (fields.size() == 3) {
        request.password = fields[2];
    }
    for (std::size_t i = 2; fields.size() > 3 && i + 1 < fields.size(); i += 2) {
        std::string name = fields[i];
        for (auto& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        request.options[name] = fields[i + 1];
    }
    request.clientPort = datagram.fromPort;
    // Recorded before the session starts, so Requests() also lists requests that end in an error.
    requests_.push_back(request);
    StartSession(request);
}

void ScriptedTftpServer::StartSession(const Request& request)
{
    // Transfer ports are handed out in order and never reused.
    const int transferPort = nextTransferPort_++;
    Session& session = sessions_[transferPort];
    session.upload = request.opcode == OpWriteRequest;
    session.fileName = request.fileName;
    session.clientPort = request.clientPort;
    session.transferPort = transferPort;
    world_.AddPeer(address_, transferPort,
                   [this, transferPort](const sim::SentDatagram& d) { OnTransferPacket(transferPort, d); });

    const auto file = files_.find(request.fileName);
    // Error code 1 with its text and a terminating zero; the session finishes at once but stays
    // mapped, so its port keeps answering.
    if (!session.upload && file == files_.end()) {
        std::string error = packets::Header(OpError, 1) + "File not found.";
        error.push_back('\0');
        session.finished = true;
        Send(session, std::move(error));
        return;
    }
    if (!session.upload) {
        session.content = file->second;
    }
    // Without a grant or without options, the reply is a plain server's: ACK 0 for an upload, or
    // the first window (block 1 by default) for a download.
    if (largestBlockSize_ > 0 && !request.options.empty()) {
        SendOptionAck(session, request);  // ACK 0 (download) or the first block (upload) follows
        return;
    }
    if (session.upload) {
        Send(session, packets::Header(OpAck, 0));
        return;
    }
    SendWindow(session);
}

void ScriptedTftpServer::SendOptionAck(Session& session, const Request& request)
{
    std::string oack{'\0', static_cast<char>(OpOptionAck)};
    const auto grant = [&oack](const std::string& name, long long value) {
        oack += name + std::string(1, '\0') + std::to_string(value) + std::string(1, '\0');
    };
    // The options map is ordered by name, so grants go out in that order. Unknown names are left
    // out of the OACK, and unasked sizes keep 512 and 1.
    for (const auto& [name, value] : request.options) {
        const long long asked = std::atoll(value.c_str());
        if (name == "blksize") {
            // Clamped to the grant: asking for 1468 with a largest of 1024 gives 1024.
            session.blockSize = static_cast<int>(std::min<long long>(asked, largestBlockSize_));
            grant(name, session.blockSize);
        } else if (name == "windowsize") {
            session.windowSize = static_cast<int>(std::min<long long>(asked, largestWindowSize_));
            grant(name, session.windowSize);
        } else if (name == "tsize") {
            grant(name, session.upload ? asked : static_cast<long long>(session.content.size()));
        } else if (name == "timeout") {
            grant(name, asked);
        }
    }
    Send(session, std::move(oack));
}

void ScriptedTftpServer::OnTransferPacket(int transferPort, const sim::SentDatagram& datagram)
{
    auto it = sessions_.find(transferPort);
    // Packets from any port but the session's client are ignored.
    if (it == sessions_.end() || datagram.fromPort != it->second.clientPort) {
        return;
    }
    Session& session = it->second;
    const int opcode = Byte(datagram.data, 1);
    const int wireBlock = WireBlockOf(datagram.data);
    // An ERROR ends the session without counting it complete.
    if (opcode == OpError) {
        session.finished = true;
    } else if (opcode == OpAck && !session.upload) {
        HandleAck(session, wireBlock);
    } else if (opcode == OpData && session.upload) {
        HandleData(session, wireBlock, datagram.data);
    }
}

std::int64_t ScriptedTftpServer::BlockCount(const Session& session) const
{
    // Integer division plus one, so a size that is an exact multiple ends with an empty block:
    // 1024 bytes at 512 give 3 blocks, 1000 give 2, and an empty file gives 1.
    return static_cast<std::int64_t>(session.content.size()) / session.blockSize + 1;
}

void ScriptedTftpServer::HandleAck(Session& session, int wireBlock)
{
    if (session.finished) {
        return;
    }
    // Distance from the last acknowledged block, modulo the span: with block 65535, an ACK of wire
    // 1 is 2 ahead. Right after an OACK, block and sent are both 0, so ACK 0 takes the repeat
    // branch and starts the first window.
    const std::int64_t ahead = (wireBlock - Wire(session.block) + BlockNumberSpan) % BlockNumberSpan;
    if (ahead == 0 || ahead > session.sent - session.block) {
        // The client repeats its ACK (or is behind): what we sent was lost.
        SendWindow(session);
        return;
    }
    session.block += ahead;
    if (session.block == BlockCount(session)) {
        session.finished = true;
        ++completed_;
        return;
    }
    SendWindow(session);
}

void ScriptedTftpServer::HandleData(Session& session, int wireBlock, const std::string& packet)
{
    if (session.finished || wireBlock != Wire(session.block + 1)) {
        // A repeat, or a block after a lost one: the last block taken in
        // order is acknowledged, so the client goes on from there, and the
        // window counts from that ACK.
        // A block ahead of the next one awaited opens a gap.
        const bool ahead = !session.finished &&
            (wireBlock - Wire(session.block + 1) + BlockNumberSpan) % BlockNumberSpan < BlockNumberSpan / 2;
        // A block is ahead when it lies in the forward half of the number space: awaiting 5, block
        // 7 is 2 ahead, while block 4 gives 65535 and counts as a repeat. Only an ahead block arms
        // the gap-once silence. A finished session is never ahead, so a repeated last DATA gets
        // the last ACK again.
        if (ackGapOnce_ && session.gapAcknowledged) {
            return;
        }
        session.gapAcknowledged = ahead;
        session.sinceAck = 0;
        Send(session, packets::Header(OpAck, Wire(session.block)));
        return;
    }
    const std::string payload = packet.size() > HeaderSize ? packet.substr(HeaderSize) : std::string();
    session.content += payload;
    ++session.block;
    session.gapAcknowledged = false;
    // A payload shorter than the block size ends the upload, an empty one included.
    const bool last = payload.size() < static_cast<std::size_t>(session.blockSize);
    // Short-circuit: sinceAck counts only when neither the last block nor every-block ACKs decide.
    // With window 4, blocks 4, 8 and so on are acknowledged.
    if (last || ackEveryBlock_ || ++session.sinceAck >= session.windowSize) {
        session.sinceAck = 0;
        Send(session, packets::Header(OpAck, Wire(session.block)));
    }
    if (last) {
        session.finished = true;
        // The upload reaches files_ only when complete, replacing any file of that name.
        files_[session.fileName] = session.content;
        ++completed_;
    }
}

void ScriptedTftpServer::SendWindow(Session& session)
{
    // Sends from block+1 to a full window or the file's end. With 1200 bytes at 512 and window 2,
    // blocks 1 and 2 go out from block 0; after ACK 2, only block 3 goes, with 176 bytes.
    const std::int64_t last = std::min(session.block + session.windowSize, BlockCount(session));
    for (std::int64_t block = session.block + 1; block <= last; ++block) {
        const std::size_t offset = static_cast<std::size_t>(block - 1) * static_cast<std::size_t>(session.blockSize);
        std::string packet = packets::Header(OpData, Wire(block));
        // The final empty block's offset equals the size, so it goes out with the header only.
        if (offset < session.content.size()) {
            packet += session.content.substr(offset, static_cast<std::size_t>(session.blockSize));
        }
        Send(session, std::move(packet));
    }
    session.sent = std::max(session.sent, last);
}

void ScriptedTftpServer::Send(Session& session, std::string packet)
{
    // Only a window's last packet is kept, so a repeated request gets that one back.
    session.lastSent = std::move(packet);
    world_.Inject(address_, session.transferPort, session.clientPort, session.lastSent);
}

}  // namespace ostrel::testsupport
