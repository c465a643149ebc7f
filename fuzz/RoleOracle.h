#pragma once
// The rules a transfer keeps in either role and every mode, whatever its
// peer sends, judged step by step from the outside. TransferOracle holds a
// plain client to its exact packets; this oracle holds every transfer (a
// client or a server, sending or receiving, plain or with options, lock-step
// or windowed) to what must be true of any of them:
//   - nothing goes to another address than the peer's, or from another
//     local port; a stranger port gets at most its ERROR 5;
//   - no DATA is larger than the block size in effect plus its header, and
//     nothing else larger than a plain DATA packet (but the request and the
//     OACK);
//   - at most one packet per datagram received or per expiry; a windowed
//     sender may send a window for an expiry or an ACK that moves the
//     window on (or opens the exchange); a repeated or stale ACK sends no
//     new block, and a block goes again for a datagram only once it has
//     been out for the loss-evidence floor, doubled for each repeat since
//     the last progress (once a round trip, however many duplicates come);
//     never a block past the window;
//   - a sender's DATA n holds the file's bytes of block n at the block size
//     in effect; a receiver acknowledges only blocks it holds in order;
//   - an OACK accepted by a client names only options asked, each within
//     what was asked; one a server sends grants each option at most what
//     was asked and what it allows, tsize the file's size on a read, and
//     leaves out nothing it could grant; the engine runs with what the OACK
//     says;
//   - a transfer gives up for silence when the plain rule's 18 s have
//     passed since its last progress, neither sooner nor later, whatever
//     arrives meanwhile; stages only move forward;
//   - at the end, a received file is exactly the blocks acknowledged, a
//     send succeeded only once its final block was acknowledged, and the
//     folder is otherwise as it was: a server reads and writes only the
//     file it was given.

#include "fuzz/StepOracle.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ostrel::fuzz {

class RoleOracle final : public StepOracle {
public:
    static constexpr int NoProgressLimitMs = 18000;
    // An ACK shows a block lost only once the block has been out this long.
    static constexpr std::int64_t LossEvidenceFloorMs = 5;
    // Doubled with each repeat up to a plain period.
    static constexpr int LongestLossEvidenceMs = 3000;

    struct Transfer {
        bool server = false;
        bool receive = false;  // the engine receives the file
        bool options = false;  // a client asks them; a server's request carries them
        std::string fileName;
        std::string content;  // a send's file
        std::string peerAddress;
        int requestPort = 0;        // a client's: where the request goes
        std::string requestFields;  // a server's: the request's option fields
        int allowedBlockSize = 0;   // a server's limits
        int allowedWindowSize = 0;
        Folder folderBefore;
    };

    explicit RoleOracle(Transfer transfer);

    void CheckStart(const Step& step) override;
    void CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step) override;
    void CheckClock(const Step& step) override;
    void CheckEnd(const TransferState& state, const Folder& folderAfter) override;

private:
    bool FromPeer(const std::string& address, int port) const;
    void CheckEveryStep(const Step& step, std::size_t mostPackets, bool forDatagram);
    void CheckSent(const sim::SentDatagram& sent, const Step& step, bool forDatagram);
    void CheckDataSent(const std::string& packet, const Step& step, bool forDatagram);
    void CheckClientGrant(const std::string& oack, const Step& step);
    void CheckServerOffer(const std::string& oack, const TransferState& after);
    void FollowPeerPort(const Step& step, std::optional<int> deliveredFrom);
    void Progress(const Step& step)
    {
        progressAt_ = step.to;
        repeats_ = 0;
    }

    Transfer transfer_;
    int localPort_ = 0;
    std::optional<int> peerPort_;
    bool granted_ = false;
    int blockSize_ = 512;
    int windowSize_ = 1;
    std::int64_t progressAt_ = 0;
    int repeats_ = 0;              // steps that sent a block again since the last progress
    bool repeatedInStep_ = false;  // the step being judged sent a block again

    // A sender's: the blocks acknowledged and sent, and when each last went.
    std::int64_t acked_ = 0;
    std::int64_t highestSent_ = 0;
    std::map<std::int64_t, std::int64_t> lastSentAt_;
    // A receiver's: the blocks held in order, their bytes, the highest ACK.
    std::int64_t held_ = 0;
    bool finalHeld_ = false;
    std::string payloads_;
    std::int64_t highestAckSent_ = -1;
};

}  // namespace ostrel::fuzz
