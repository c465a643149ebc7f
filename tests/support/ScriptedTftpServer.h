#pragma once
// A small TFTP server test double that lives in a SimWorld: it answers read
// and write requests at address:requestPort from a transfer port of its own
// (transferPort, then the next ports for further concurrent sessions), keeps
// its files in memory, and is purely reactive: it answers each packet and
// repeats its last packet when the client repeats its own, so with a lossy
// network the client's retransmissions drive recovery. Block numbers wrap
// modulo 65536 on the wire, as common servers do. It builds its packets
// itself, independently of the engine under test.
//
// Options are ignored, as a plain server does, unless the test grants them
// (GrantOptions): the server then answers a request that carries blksize,
// windowsize or tsize with an OACK and moves windows of blocks (RFC 7440).

#include "support/sim/SimWorld.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::testsupport {

class ScriptedTftpServer {
public:
    static constexpr int DefaultTransferPort = 3456;

    struct Request {
        int opcode = 0;
        std::string fileName;
        std::string mode;
        std::string password;                        // the one field after the mode, if any
        std::map<std::string, std::string> options;  // name (lower case) to value
        int clientPort = 0;
    };

    ScriptedTftpServer(sim::SimWorld& world, std::string address, int requestPort = 69,
                       int transferPort = DefaultTransferPort);
    ~ScriptedTftpServer();
    ScriptedTftpServer(const ScriptedTftpServer&) = delete;
    ScriptedTftpServer& operator=(const ScriptedTftpServer&) = delete;

    void SetFile(const std::string& name, std::string content);
    // Grants block sizes and window sizes up to these (0: ignore options).
    void GrantOptions(int largestBlockSize, int largestWindowSize);
    // Uploads: acknowledges every block, even with a window granted, as
    // some servers do.
    void AcknowledgeEveryBlock(bool every) { ackEveryBlock_ = every; }
    // Uploads with a window: after a missing block, the first block that
    // comes is acknowledged and nothing more until the missing one does,
    // as atftpd does (otherwise every block out of order is, repeats of
    // blocks held included).
    void AcknowledgeGapOnce(bool once) { ackGapOnce_ = once; }
    // A file the server holds: set by the test or completely uploaded.
    std::optional<std::string> File(const std::string& name) const;
    const std::vector<Request>& Requests() const { return requests_; }
    // Sessions whose last block was acknowledged (download) or received
    // (upload).
    int CompletedTransfers() const { return completed_; }

private:
    struct Session {
        bool upload = false;
        std::string fileName;
        std::string content;     // download: the file; upload: bytes so far
        std::int64_t block = 0;  // download: block acknowledged last; upload: block acknowledged last
        std::int64_t sent = 0;   // download: the highest block sent
        int blockSize = 512;
        int windowSize = 1;
        int sinceAck = 0;              // upload: blocks taken since the last ACK
        bool gapAcknowledged = false;  // upload: since the last block taken
        bool finished = false;
        int clientPort = 0;
        int transferPort = 0;
        std::string lastSent;
    };

    void OnRequest(const sim::SentDatagram& datagram);
    void OnTransferPacket(int transferPort, const sim::SentDatagram& datagram);
    void StartSession(const Request& request);
    void HandleAck(Session& session, int wireBlock);
    void HandleData(Session& session, int wireBlock, const std::string& packet);
    void SendWindow(Session& session);
    void SendOptionAck(Session& session, const Request& request);
    std::int64_t BlockCount(const Session& session) const;
    void Send(Session& session, std::string packet);
    Session* SessionForClient(int clientPort);

    sim::SimWorld& world_;
    std::string address_;
    int requestPort_;
    int nextTransferPort_;
    std::map<std::string, std::string> files_;
    std::map<int, Session> sessions_;  // by transfer port
    std::vector<Request> requests_;
    int completed_ = 0;
    int largestBlockSize_ = 0;
    int largestWindowSize_ = 0;
    bool ackEveryBlock_ = false;
    bool ackGapOnce_ = false;
};

}  // namespace ostrel::testsupport
