#include "engine/TFTP_Writer.h"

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
    stage_ = TransferStage::Running;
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
    ++prepared_;
    std::string packet{'\0', static_cast<char>(OpData)};
    packet += MakeBlockString(prepared_);
    packet += bytes;
    window_.push_back(Block{std::move(packet)});
    if (last) {
        finalBlock_ = prepared_;
    }
    return true;
}

void TFTP_Writer::FailReading(std::string text)
{
    const int systemError = fileStream_ ? fileStream_->LastErrorCode() : 0;
    if (stage_ == TransferStage::New) {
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
    // are going, is like a duplicate ACK 0: the timer covers a lost block.
    if (TransferPortKnown() || !OptionsAsked()) {
        return;
    }
    if (AcceptOptionAck(datagram)) {
        SendWindow(false);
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
        StopAskingOptions();  // a plain answer: the server ignores options
        SendWindow(false);
        return;
    }
    // Which block the ACK names, counted on from the last one acknowledged.
    // An ACK of a block never sent means nothing.
    const std::int64_t ahead = (wireBlock - acked_ % BlockNumberSpan + BlockNumberSpan) % BlockNumberSpan;
    if (ahead == 0) {
        HandleDuplicateAck();
    } else if (ahead <= lastBlock_ - acked_) {
        MakeProgress(acked_ + ahead);
    }
}

void TFTP_Writer::HandleDuplicateAck()
{
    // In lock-step a duplicate ACK is not answered with the block again:
    // each late packet would then double the traffic for the rest of the
    // transfer (the Sorcerer's Apprentice fault, RFC 1123 4.2.3.1); the timer
    // repeats what was lost. With a window it says the window's first block
    // was lost, if it comes a round trip after that block went: the window
    // goes again, at most once a round trip, so nothing multiplies.
    if (WindowSize() > 1 && lastBlock_ > acked_ && RoundTripPassedSince(window_.front().sentAtUs)) {
        SendWindow(true);
    }
}

void TFTP_Writer::MakeProgress(std::int64_t block)
{
    const Block& answered = window_[static_cast<std::size_t>(block - acked_ - 1)];
    if (OptionsInEffect() && !repeatedSinceProgress_ && block == lastBlock_) {
        NoteRoundTrip(answered.sentAtUs);
    }
    const auto answeredEnd = window_.begin() + (block - acked_);
    for (auto sent = window_.begin(); sent != answeredEnd; ++sent) {
        NoteBytesMoved(static_cast<std::int64_t>(sent->packet.size()) - HeaderSize);
    }
    window_.erase(window_.begin(), answeredEnd);
    acked_ = block;
    repeatedSinceProgress_ = false;
    if (acked_ == finalBlock_) {
        ShutDown(false);
        return;
    }
    // An ACK short of the last block sent says the ones after it were lost
    // (RFC 7440): they go again, from the block after it. Unless they went
    // out within the last round trip: the ACK is then older than they are.
    const bool lost = acked_ < lastBlock_ && RoundTripPassedSince(window_.front().sentAtUs);
    SendWindow(lost);
}

void TFTP_Writer::SendWindow(bool again)
{
    const auto windowSize = static_cast<std::size_t>(WindowSize());
    if (!PrepareBlocks(windowSize)) {
        return;
    }
    const std::size_t inWindow = std::min(window_.size(), windowSize);
    for (std::size_t i = 0; i < inWindow; ++i) {
        const std::int64_t block = acked_ + 1 + static_cast<std::int64_t>(i);
        if (block <= lastBlock_ && !again) {
            continue;  // already on its way
        }
        if (block <= lastBlock_) {
            repeatedSinceProgress_ = true;
        }
        lastBlock_ = std::max(lastBlock_, block);
        Send(window_[i]);
    }
    if (lastBlock_ == finalBlock_) {
        stage_ = TransferStage::FinalBlock;
    } else if (!PrepareBlocks(inWindow + windowSize)) {
        return;
    }
    RestartTimer();
}

bool TFTP_Writer::PrepareBlocks(std::size_t count)
{
    while (window_.size() < count && finalBlock_ == 0) {
        if (!FillNextDataString()) {
            return false;
        }
    }
    return true;
}

void TFTP_Writer::Send(Block& block)
{
    block.sentAtUs = NowUs();
    SendToServer(block.packet);
}

void TFTP_Writer::RepeatUnacknowledged()
{
    repeatedSinceProgress_ = true;
    if (!TransferPortKnown()) {
        TFTP_Base::RepeatUnacknowledged();  // the request
        return;
    }
    for (std::int64_t block = acked_ + 1; block <= lastBlock_; ++block) {
        Send(window_[static_cast<std::size_t>(block - acked_ - 1)]);
    }
}

}  // namespace ostrel
