#include "engine/TFTP_Writer.h"

#include "platform/Backend.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ostrel {

namespace {
constexpr const char* OpenFailedText = "Couldn't open file";
constexpr const char* ReadFailedText = "Couldn't read file";
constexpr const char* ShrunkText = "The file became shorter while it was being sent";
}  // namespace

bool TFTP_Writer::Event_Start()
{
    if (!OpenFile() || !BindSocket()) {
        return false;
    }
    // The first bytes are read before the request goes out, so that a file
    // that cannot be read never reaches the server as an empty one.
    readAhead_ = fileStream_->Read(DataBlockSize);
    bytesRead_ = static_cast<std::int64_t>(readAhead_.size());
    if (fileStream_->Failed()) {
        FailReading(ReadFailedText);
        return false;
    }
    PrepareOptions(fileStream_->SizeAtOpen());
    SendRequest(OpWriteRequest);
    return true;
}

bool TFTP_Writer::OpenFile()
{
    fileStream_ = BinaryStream::Open(*myFile_, false);
    if (!fileStream_) {
        FailOnLocalFile(OpenFailedText, errno);  // the open's own error, nothing ran since
        return false;
    }
    // A FIFO, a device or a socket has no end that a transfer could reach
    // for certain, and a folder has no bytes: neither is sent.
    if (!fileStream_->IsRegularFile()) {
        FailOnLocalFile(NotRegularText);
        return false;
    }
    return true;
}

bool TFTP_Writer::FillNextDataString()
{
    const auto blockSize = static_cast<std::size_t>(BlockSize());
    std::string bytes = std::move(readAhead_);
    readAhead_.clear();
    if (bytes.size() > blockSize) {
        readAhead_ = bytes.substr(blockSize);  // the server granted a smaller block
        bytes.resize(blockSize);
    } else if (bytes.size() < blockSize) {
        const std::string more = fileStream_->Read(blockSize - bytes.size());
        bytesRead_ += static_cast<std::int64_t>(more.size());
        bytes += more;
        if (fileStream_->Failed()) {
            FailReading(ReadFailedText);
            return false;
        }
    }
    // A short block ends the transfer; before the size the file had at the
    // start, it would end it with a truncated file reported as a success.
    const bool last = bytes.size() < blockSize;
    if (last && bytesRead_ < fileStream_->SizeAtOpen()) {
        FailReading(ShrunkText);
        return false;
    }
    NoteFileBytes(bytes);
    const std::int64_t block = blocks_.Acknowledged() + static_cast<std::int64_t>(blocks_.Held()) + 1;
    std::string packet{'\0', static_cast<char>(OpData)};
    packet += MakeBlockString(block);
    packet += bytes;
    blocks_.Add(std::move(packet), last);
    return true;
}

void TFTP_Writer::FailReading(std::string text)
{
    const int systemError = fileStream_ ? fileStream_->LastErrorCode() : 0;
    if (GetStage() == TransferStage::New) {
        FailOnLocalFile(std::move(text), systemError);  // the server has heard nothing yet
    } else {
        FailOnLocalFileAndTellServer(ErrorNotDefined, std::move(text), systemError);
    }
}

void TFTP_Writer::Event_HandlePacket(const Datagram& datagram, PacketKind kind)
{
    if (kind == PacketKind::Ack) {
        HandleAck(datagram);
    } else if (kind == PacketKind::OptionAck) {
        HandleOptionAck(datagram);
    }
    // DATA and requests mean nothing to a sender.
}

void TFTP_Writer::HandleOptionAck(const Datagram& datagram)
{
    // The OACK takes the place of ACK 0. A repeat of it, once the blocks
    // are going, is like a repeated ACK 0.
    if (TransferPortKnown() || !OptionsAsked()) {
        return;
    }
    if (AcceptOptionAck(datagram)) {
        BeginExchange();
    }
}

void TFTP_Writer::HandleAck(const Datagram& datagram)
{
    const int wireBlock = GetBlockNumber(datagram.Data);
    if (!TransferPortKnown()) {
        // Only ACK 0 answers the write request; its port is the server's
        // port for the rest of the transfer.
        if (wireBlock != 0) {
            return;
        }
        if (datagram.Port < 0) {
            HandleFatalError(0, "Negative port reported!");
            return;
        }
        AdoptTransferPort(datagram.Port);
        EnterExchange();  // a plain answer: the server ignores options
        BeginExchange();
        return;
    }
    const auto news = blocks_.Acknowledge(wireBlock);
    switch (news.kind) {
    case TFTP_BlockSender::AckNews::Kind::Progress:
        MakeProgress(news);
        break;
    case TFTP_BlockSender::AckNews::Kind::Repeat:
        // In lock-step a repeated ACK is never answered with the block: each
        // late packet would then double the traffic for the rest of the
        // transfer (the Sorcerer's Apprentice fault, RFC 1123 4.2.3.1); the
        // timer repeats what was lost.
        if (blocks_.WindowSize() > 1 && blocks_.Outstanding()) {
            SuspectLoss(false);
        }
        break;
    case TFTP_BlockSender::AckNews::Kind::Stale:
        break;  // older news, or a block never sent
    }
}

void TFTP_Writer::BeginExchange()
{
    blocks_.SetWindowSize(WindowSize());
    RestartTimer();
    SendWindow();
}

void TFTP_Writer::MakeProgress(const TFTP_BlockSender::AckNews& news)
{
    if (OptionsInEffect() && news.sentOnceAtUs) {
        NoteRoundTrip(*news.sentOnceAtUs);
    }
    NoteBytesMoved(news.bytes);
    lossCheckFor_ = 0;
    if (blocks_.FinalAcknowledged()) {
        ShutDown(false);
        return;
    }
    // Blocks after the one acknowledged went before this ACK: the receiver
    // may have lost the next one (RFC 7440), or acknowledges every block.
    const bool shortOfLastSent = blocks_.Outstanding();
    RestartTimer();
    SendWindow();
    if (shortOfLastSent && blocks_.WindowSize() > 1 && !TransferStage::HasEnded(GetStage())) {
        SuspectLoss(true);
    }
}

void TFTP_Writer::SuspectLoss(bool checkLater)
{
    const std::int64_t outUs = NowUs() - blocks_.FirstOutstandingSentAtUs();
    const std::int64_t evidenceUs = LossEvidenceUs();
    if (outUs >= evidenceUs) {
        GoBack();
        return;
    }
    if (checkLater) {
        lossCheckFor_ = blocks_.Acknowledged() + 1;
        const std::int64_t waitUs = evidenceUs - outUs;
        ArmTimerWithin(static_cast<int>((waitUs + Backend::MicrosecondsPerMs - 1) / Backend::MicrosecondsPerMs));
    }
}

void TFTP_Writer::GoBack()
{
    lossCheckFor_ = 0;
    if (!TakeRepeat()) {
        return;
    }
    RepeatUnacknowledged();
    ArmTimer(RetransmitPeriodMs());
}

void TFTP_Writer::Retry()
{
    const bool lossConfirmed = lossCheckFor_ != 0 && lossCheckFor_ == blocks_.Acknowledged() + 1;
    lossCheckFor_ = 0;
    if (lossConfirmed) {
        GoBack();  // nothing has moved past the block since the ACK that left it out
        return;
    }
    TFTP_Base::Retry();
}

void TFTP_Writer::SendWindow()
{
    const auto windowSize = static_cast<std::size_t>(blocks_.WindowSize());
    if (!PrepareBlocks(windowSize)) {
        return;
    }
    blocks_.SendNew(NowUs());
    lastBlock_ = blocks_.LastSent();
    if (blocks_.FinalSent()) {
        EnterPhase(TransferPhase::FinalBlock);
        return;
    }
    PrepareBlocks(2 * windowSize);  // a read failure has ended the transfer
}

bool TFTP_Writer::PrepareBlocks(std::size_t count)
{
    while (blocks_.Held() < count && !blocks_.FinalPrepared()) {
        if (!FillNextDataString()) {
            return false;
        }
    }
    return true;
}

void TFTP_Writer::RepeatUnacknowledged()
{
    if (!TransferPortKnown()) {
        TFTP_Base::RepeatUnacknowledged();  // the request
        return;
    }
    blocks_.SendAgain(NowUs());
}

}  // namespace ostrel
