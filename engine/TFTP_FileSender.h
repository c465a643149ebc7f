#pragma once
// Sending a file, in either role: a client that sends with a write request
// (TFTP_Writer) and a server that answers a read request (TFTP_ServedRead)
// share this. It reads the local file into DATA packets and sends them: in
// lock-step, 512 bytes a block, or, with negotiated options, a window of
// larger blocks before each ACK (RFC 7440). Which blocks go when is the block
// sender's part (TFTP_BlockSender); this class answers the peer's ACKs,
// decides when a block is presumed lost, and after a loss sends a large
// window in bursts as the pacer says (TFTP_WindowPacer). Here the block
// counter is the number of the DATA block sent last. Only regular files are
// sent, and a file that cannot be read to the size it had at the start never
// ends in a success. The role's face supplies the handshake: what the peer's
// first answer is, and what comes before it.

#include "engine/TFTP_Base.h"
#include "engine/TFTP_BlockSender.h"
#include "engine/TFTP_WindowPacer.h"

#include <limits>
#include <string>

namespace ostrel {

class TFTP_FileSender : public TFTP_Base {
public:
    // Why a FIFO, a device or a socket is not sent; the window says the same
    // when such a file is chosen.
    static constexpr const char* NotRegularText = "Couldn't open file: only regular files can be sent";

    bool IsReceiving() const override { return false; }

    // The expiry of a check on a presumed loss, or of the timer.
    void Retry() override;

    // Sends from `stream`, already opened by the one who starts the
    // transfer (a server opens relative to its folder), instead of opening
    // the file by its path; set before the transfer starts. The file still
    // names what is sent (its name goes in the record).
    void UseOpenedFile(std::unique_ptr<BinaryStream> stream) { openedFile_ = std::move(stream); }

protected:
    TFTP_FileSender() = default;

    void Event_HandlePacket(const Datagram& datagram, PacketKind kind) override;
    // The handshake's packets, while the peer's first answer is awaited.
    virtual void Event_HandleAnswer(const Datagram& datagram, PacketKind kind) = 0;
    // Opens the local file for reading; false (and failed) when it cannot be
    // sent.
    bool OpenFile();
    // Reads the first bytes before anything goes out, so that a file that
    // cannot be read never reaches the peer as an empty one.
    bool ReadAhead();
    // The peer's first answer has come: blocks go from now on.
    void BeginExchange();
    // Prepares the DATA packet after the last one prepared. A read error,
    // or a file that ends before the size it had when the transfer began,
    // fails the transfer and returns false.
    bool FillNextDataString();
    void RepeatUnacknowledged() override;

private:
    void HandleAck(const Datagram& datagram);
    void MakeProgress(const TFTP_BlockSender::AckNews& news);
    // An ACK of a block sent once may time a round trip.
    void NoteAckTiming(const TFTP_BlockSender::AckNews& news);
    // An ACK that leaves out a block sent: the block after the one it
    // names may be lost. It goes again (GoBack), once it has been out for
    // longer than a round trip (LossEvidenceUs). An ACK that came sooner is
    // no evidence; when it moved the transfer on (`checkLater`), a check
    // waits for that moment, and progress past the block cancels it. A
    // repeated ACK arms no check: duplicates are common.
    void SuspectLoss(bool checkLater);
    // Whether the ACK of a block sent once at `sentAtUs` times a round trip.
    bool TimesRoundTrip(std::int64_t sentAtUs) const;
    // The first block not acknowledged has been out for longer than the
    // loss evidence takes.
    bool LossShown() const;
    // Sends the blocks out again: a small window whole, a larger one paced.
    void GoBack();
    // After a loss (TFTP_WindowPacer).
    void StartPacing();
    // Sends the first block not acknowledged alone, as a repeat.
    void Probe();
    // A pace expired: the pacer's next step.
    void Pace();
    void TakePacedAck(const TFTP_BlockSender::AckNews& news);
    void ArmPace();
    // Waits `waitUs`, within the retransmission period; a probe follows.
    void ArmWait(std::int64_t waitUs);
    // Sends the blocks the window allows (`most` at most), preparing them
    // first (and the next window, while the peer takes this one, so that
    // its blocks go out as soon as the ACK comes).
    void SendWindow(int most = std::numeric_limits<int>::max());
    // Prepares blocks until `count` are held or the last one is; false
    // when reading failed the transfer.
    bool PrepareBlocks(std::size_t count);
    // A local failure once the peer is in the transfer is told to it.
    void FailReading(std::string text);

    std::unique_ptr<BinaryStream> openedFile_;  // given, until the transfer takes it
    TFTP_BlockSender blocks_{[this](const std::vector<std::string*>& packets) { SendToServer(packets); }};
    std::string readAhead_;  // bytes read from the file, not yet in a packet
    std::int64_t bytesRead_ = 0;
    // The block whose loss an earlier ACK suggested, checked when the timer
    // next expires (0: none).
    std::int64_t lossCheckFor_ = 0;
    // The receiver acknowledged a block suspected lost: its ACKs short of
    // the last block sent are not news of a loss by themselves.
    bool receiverAcksEarly_ = false;
    TFTP_WindowPacer pacer_;
    std::int64_t lastSendingAtUs_ = 0;  // the last burst's or probe's (NowUs)
};

}  // namespace ostrel
