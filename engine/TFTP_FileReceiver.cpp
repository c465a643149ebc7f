#include "engine/TFTP_FileReceiver.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace ostrel {

namespace {
constexpr const char* TemporaryPrefix = ".";
constexpr const char* TemporarySuffix = ".part";
constexpr const char* FallbackTemporaryBase = "ostrel-receive";
constexpr const char* SaveFailedText = "Couldn't save the received file";
}  // namespace

TFTP_FileReceiver::~TFTP_FileReceiver()
{
    // Released mid-transfer: the partial file must not stay behind.
    if (fileStream_) {
        fileStream_->Close();
        fileStream_.reset();
    }
    DiscardTemporaryFile();
}

std::string TFTP_FileReceiver::MakeACKString(std::int64_t block)
{
    return std::string{'\0', static_cast<char>(OpAck)} + MakeBlockString(block);
}

std::string TFTP_FileReceiver::TemporaryName(int attempt) const
{
    // Derived from the target's name so a leftover is recognisable, but
    // kept short enough that the suffixes still fit a file name.
    const std::string name = myFile_->Name();
    std::string base = name.size() <= LongestNameInTemporaryName ? name : FallbackTemporaryBase;
    std::string result = TemporaryPrefix + base;
    if (attempt > 0) {
        result += '-';
        result += std::to_string(attempt);
    }
    return result + TemporarySuffix;
}

int TFTP_FileReceiver::CreateTemporaryFile()
{
    if (place_) {
        int placeError = 0;
        fileStream_ = place_->CreateTemporary(placeError);
        placeHoldsTemporary_ = fileStream_ != nullptr;
        return fileStream_ ? 0 : placeError;
    }
    int systemError = EEXIST;
    for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
        auto candidate = std::make_shared<FolderItem>(myFile_->Sibling(TemporaryName(attempt)));
        if (auto stream = BinaryStream::Create(*candidate, false)) {
            fileStream_ = std::move(stream);
            temporaryFile_ = std::move(candidate);
            return 0;
        }
        systemError = errno;  // before anything else can change it
        if (!candidate->Exists()) {
            return systemError;  // not a name already taken: the folder refuses
        }
    }
    return systemError;
}

void TFTP_FileReceiver::Event_HandlePacket(const Datagram& datagram, PacketKind kind)
{
    if (kind == PacketKind::OversizedData) {
        RefuseOversizedBlock(datagram);
    } else if (kind == PacketKind::Data) {
        HandleData(datagram);
    } else {
        Event_HandleOther(datagram, kind);
    }
}

void TFTP_FileReceiver::HandleData(const Datagram& datagram)
{
    const int block = GetBlockNumber(datagram.Data);
    if (IsAwaitedBlock(block)) {
        AcceptBlock(datagram);
    } else if (AwaitingAnswer()) {
        return;  // only block 1 answers the request
    } else if (IsPreviousBlock(block) && (WindowSize() == 1 || Phase() == TransferPhase::FinalBlock)) {
        // In lock-step, and after a window's final block, the server repeats
        // the block it has no ACK for: ours was lost or is late. One ACK per
        // repeat, and the timer runs on undisturbed.
        AcknowledgeAgain();
    } else if (WindowSize() == 1) {
        // In lock-step a block ahead, or one long acknowledged, is ignored.
    } else if (IsPreviousBlock(block) && blocksSinceAck_ > 0) {
        // The block just taken, again, inside a window: a duplicate from
        // the network (a sender that repeats starts from the first block
        // not acknowledged). An ACK would tell the sender nothing new, and
        // some (atftpd) send the window again for it, which brings more
        // duplicates.
    } else if (!gapAcknowledged_) {
        // With a window, a block out of order means one was lost (or the
        // server sends a window again that we hold): the last block held in
        // order is acknowledged, once until the transfer moves on, so that
        // the server goes on from the block after it.
        gapAcknowledged_ = true;
        AcknowledgeInOrder();
    }
}

void TFTP_FileReceiver::AcceptBlock(const Datagram& datagram)
{
    if (AwaitingAnswer()) {
        if (!TransferPortKnown()) {
            // Block 1 comes from the server's transfer port; ACKs and
            // repeats go there from now on.
            AdoptTransferPort(datagram.Port);
        }
        EnterExchange();  // the first block: blocks move from now on
    }
    if (Phase() == TransferPhase::FinalBlock) {
        ShutDown(false);  // the server has moved past the end: done
        return;
    }
    if (OptionsInEffect() && blocksSinceAck_ == 0 && !repeatedSinceAck_) {
        NoteRoundTrip(ackSentAtUs_);  // the first block after our ACK
    }
    const bool last = static_cast<int>(datagram.Data.size()) < FullPacketSize();
    const bool ackAfterCommit = last && (commitWhenComplete_ || !FinalWait());
    ++blocksSinceAck_;
    // Each block in lock-step; with a window, its last block and the file's.
    if ((last || blocksSinceAck_ >= WindowSize()) && !ackAfterCommit) {
        AcknowledgeInOrderOf(lastBlock_);
    }
    ++lastBlock_;
    gapAcknowledged_ = false;
    if (!StoreBlock(datagram.Data)) {
        FailOnLocalFileAndTellServer(ErrorDiskFull, ErrorText(ErrorDiskFull), fileStream_->LastErrorCode());
        return;
    }
    if (ackAfterCommit) {
        if (!CommitBeforeFinalAck()) {
            return;
        }
        AcknowledgeInOrderOf(lastBlock_ - 1);
    }
    if (last) {
        EnterPhase(TransferPhase::FinalBlock);
        NoteDataDone();  // the final wait that follows moves nothing
        if (!FinalWait()) {
            ShutDown(false);
            return;
        }
        RestartTimer(TFTP_Timeout::RetransmitPeriodMs);  // the final wait: a full plain period
        return;
    }
    RestartTimer();
}

void TFTP_FileReceiver::AcknowledgeInOrder()
{
    AcknowledgeInOrderOf(lastBlock_ - 1);
}

void TFTP_FileReceiver::AcknowledgeInOrderOf(std::int64_t block)
{
    lastData_.Data = MakeACKString(block);
    Send(lastData_);
    blocksSinceAck_ = 0;
    repeatedSinceAck_ = false;
    ackSentAtUs_ = NowUs();
}

void TFTP_FileReceiver::AnswerWithOptions(const std::string& fields)
{
    OfferOptions(fields);
    blocksSinceAck_ = 0;
    repeatedSinceAck_ = false;
    ackSentAtUs_ = NowUs();
}

void TFTP_FileReceiver::AcknowledgeAgain()
{
    repeatedSinceAck_ = true;
    Send(lastData_);
}

void TFTP_FileReceiver::RepeatUnacknowledged()
{
    // With a window, blocks may have arrived since the last ACK: the repeat
    // names the last one held, so the server goes on from there.
    if (!AwaitingAnswer() && WindowSize() > 1 && Phase() != TransferPhase::FinalBlock) {
        AcknowledgeInOrder();
    } else {
        TFTP_Base::RepeatUnacknowledged();
    }
    repeatedSinceAck_ = true;
}

void TFTP_FileReceiver::RefuseOversizedBlock(const Datagram& datagram)
{
    // The peer breaks the protocol: storing part of the block, or all of
    // it, would both give a file that is not the peer's.
    if (!TransferPortKnown()) {
        AdoptTransferPort(datagram.Port);  // its first answer: tell that port
    }
    FailAndTellServer(ErrorIllegalOperation,
                      "The server sent a block larger than " + std::to_string(BlockSize()) + " bytes");
}

bool TFTP_FileReceiver::StoreBlock(const std::string& packet)
{
    if (static_cast<int>(packet.size()) <= HeaderSize) {
        return true;
    }
    const std::string_view bytes = std::string_view(packet).substr(HeaderSize);
    if (!fileStream_->Write(bytes)) {
        return false;
    }
    NoteFileBytes(bytes);
    NoteBytesMoved(static_cast<std::int64_t>(bytes.size()));
    return true;
}

void TFTP_FileReceiver::Retry()
{
    if (Phase() == TransferPhase::FinalBlock) {
        ShutDown(false);
        return;
    }
    TFTP_Base::Retry();
}

bool TFTP_FileReceiver::CommitBeforeFinalAck()
{
    if (const int systemError = MoveIntoPlace(); systemError != 0) {
        const int code = systemError > 0 ? ErrorCodeFor(systemError) : ErrorNotDefined;
        FailOnLocalFileAndTellServer(code, SaveFailedText, std::max(systemError, 0));
        return false;
    }
    committed_ = true;
    return true;
}

void TFTP_FileReceiver::ShutDown(bool failed)
{
    if (!failed && !committed_ && MoveIntoPlace() != 0) {
        terminationErrorString_ = SaveFailedText;
        terminationErrorCode_ = 0;
        failureOrigin_ = FailureOrigin::LocalFile;
        failed = true;
    }
    TFTP_Base::ShutDown(failed);
    if (failed) {
        DiscardTemporaryFile();
    }
}

int TFTP_FileReceiver::MoveIntoPlace()
{
    constexpr int Unknown = -1;
    // The bytes must be on disk before the file takes the target's place.
    const bool closed = !fileStream_ || fileStream_->Close();
    const int closeError = closed || !fileStream_ ? 0 : fileStream_->LastErrorCode();
    fileStream_.reset();
    if (!closed) {
        return closeError != 0 ? closeError : Unknown;
    }
    if (place_) {
        if (!placeHoldsTemporary_) {
            return Unknown;
        }
        if (const int error = place_->Commit(); error != 0) {
            return error;
        }
        placeHoldsTemporary_ = false;
        return 0;
    }
    if (!temporaryFile_ || !myFile_) {
        return Unknown;
    }
    if (const int error = temporaryFile_->MoveTo(*myFile_); error != 0) {
        return error;
    }
    temporaryFile_.reset();
    return 0;
}

void TFTP_FileReceiver::DiscardTemporaryFile()
{
    if (placeHoldsTemporary_) {
        place_->Discard();
        placeHoldsTemporary_ = false;
    }
    if (temporaryFile_) {
        temporaryFile_->Delete();
        temporaryFile_.reset();
    }
}

}  // namespace ostrel
