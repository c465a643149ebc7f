#pragma once
// Receiving a file, in either role: a client that fetches with a read
// request (TFTP_Reader) and a server that answers a write request
// (TFTP_ServedWrite) share this. It acknowledges each DATA block (each one
// in lock-step, each window's last with RFC 7440, the last block held in
// order after a gap) and appends it to the local file, recognises the end by
// a block shorter than a full one, and lingers one plain period before
// declaring success, acknowledging the last block again if the peer repeats
// it (its copy of the final ACK may have been lost).
//
// The file is received into a fresh temporary file beside the target and
// moved into place only on success: a failed or aborted receive leaves an
// existing file of that name as it was and no partial file behind. Here the
// block counter is the number of the DATA block awaited next. The role's
// face supplies the handshake.

#include "engine/TFTP_Base.h"
#include "engine/TFTP_FilePlace.h"

#include <memory>
#include <string>

namespace ostrel {

class TFTP_FileReceiver : public TFTP_Base {
public:
    ~TFTP_FileReceiver() override;

    bool IsReceiving() const override { return true; }

    // The ACK of a block counter (wire form modulo 65536).
    static std::string MakeACKString(std::int64_t block);
    // The ACK of the block awaited now, which is the one just accepted.
    std::string MakeACKString() const { return MakeACKString(lastBlock_); }

    // The expiry: lingering ends successfully; otherwise as the base.
    void Retry() override;
    // On success the received file replaces the target; on failure the
    // temporary file goes.
    void ShutDown(bool failed) override;

    // The temporary file being received into, or null when there is none
    // (or when a place keeps it).
    const FolderItemPtr& TemporaryFile() const { return temporaryFile_; }

    // Receives through `place` instead of by the file's path; set before
    // the transfer starts. The file still names the target (its name goes
    // in the record).
    void UseFilePlace(std::shared_ptr<TFTP_FilePlace> place) { place_ = std::move(place); }
    // The file takes its place when the last block is in, before the final
    // ACK (a server's uploads), instead of after the final wait.
    void CommitWhenComplete() { commitWhenComplete_ = true; }

protected:
    TFTP_FileReceiver() = default;

    void Event_HandlePacket(const Datagram& datagram, PacketKind kind) override;
    // Packets other than DATA: the handshake's, or nothing.
    virtual void Event_HandleOther(const Datagram& datagram, PacketKind kind) = 0;
    // The system's error number when no temporary file could be made, 0
    // when one was.
    int CreateTemporaryFile();
    // Acknowledges the last block held in order (`block`, for the one just
    // accepted), and notes when, for the round trip.
    void AcknowledgeInOrder();
    void AcknowledgeAgain();
    // A server's OACK, which DATA 1 answers as it answers an ACK.
    void AnswerWithOptions(const std::string& fields);

private:
    static constexpr int MaxTemporaryNameAttempts = 100;
    static constexpr std::size_t LongestNameInTemporaryName = 200;

    std::string TemporaryName(int attempt) const;
    void HandleData(const Datagram& datagram);
    void AcceptBlock(const Datagram& datagram);
    void AcknowledgeInOrderOf(std::int64_t block);
    void RepeatUnacknowledged() override;
    void RefuseOversizedBlock(const Datagram& datagram);
    bool StoreBlock(const std::string& packet);
    // 0, or the system's error number (-1 when none is known).
    int MoveIntoPlace();
    // The last block is in: the file takes its place before the final ACK
    // goes, so that a place that refuses it (a name taken meanwhile, a
    // full disk) is told to the peer instead of a success.
    bool CommitBeforeFinalAck();
    void DiscardTemporaryFile();

    int blocksSinceAck_ = 0;
    bool gapAcknowledged_ = false;
    bool repeatedSinceAck_ = false;
    std::int64_t ackSentAtUs_ = 0;
    FolderItemPtr temporaryFile_;
    std::shared_ptr<TFTP_FilePlace> place_;
    bool placeHoldsTemporary_ = false;  // the place's temporary file is there
    bool committed_ = false;            // the file has taken its place already
    bool commitWhenComplete_ = false;
};

}  // namespace ostrel
