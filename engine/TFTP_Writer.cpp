#include "engine/TFTP_Writer.h"

#include <utility>

namespace ostrel {

namespace {
constexpr const char* OpenFailedText = "Couldn't open file";
constexpr const char* NotRegularText = "Couldn't open file: only regular files can be sent";
constexpr const char* ReadFailedText = "Couldn't read file";
constexpr const char* ShrunkText = "The file became shorter while it was being sent";
}  // namespace

bool TFTP_Writer::Event_Start()
{
    if (!OpenFile() || !BindSocket()) {
        return false;
    }
    // Block 1 is read before the request goes out, so that a file that
    // cannot be read never reaches the server as an empty one.
    if (!FillNextDataString()) {
        return false;
    }
    stage_ = TransferStage::Running;
    SendToServer(MakeRequestString(OpWriteRequest));
    return true;
}

bool TFTP_Writer::OpenFile()
{
    fileStream_ = BinaryStream::Open(*myFile_, false);
    if (!fileStream_) {
        HandleFatalError(0, OpenFailedText);
        return false;
    }
    // A FIFO, a device or a socket has no end that a transfer could reach
    // for certain, and a folder has no bytes: neither is sent.
    if (!fileStream_->IsRegularFile()) {
        HandleFatalError(0, NotRegularText);
        return false;
    }
    return true;
}

bool TFTP_Writer::FillNextDataString()
{
    nextDataString_ = std::string{'\0', static_cast<char>(OpData)};
    nextDataString_ += MakeBlockString(lastBlock_ + 1);
    const std::string bytes = fileStream_->Read(DataBlockSize);
    bytesRead_ += static_cast<std::int64_t>(bytes.size());
    nextDataString_ += bytes;
    if (fileStream_->Failed()) {
        FailReading(ReadFailedText);
        return false;
    }
    // A short block ends the transfer; before the size the file had at the
    // start, it would end it with a truncated file reported as a success.
    if (bytes.size() < static_cast<std::size_t>(DataBlockSize) && bytesRead_ < fileStream_->SizeAtOpen()) {
        FailReading(ShrunkText);
        return false;
    }
    return true;
}

void TFTP_Writer::FailReading(std::string text)
{
    if (stage_ == TransferStage::New) {
        HandleFatalError(0, std::move(text));  // the server has heard nothing yet
    } else {
        FailAndTellServer(ErrorNotDefined, std::move(text));
    }
}

void TFTP_Writer::Event_HandlePacket(const Datagram& datagram, PacketKind kind)
{
    // Only the awaited ACK moves a send on. A duplicate of an earlier ACK is
    // not answered with the block again: each late packet would then double
    // the traffic for the rest of the transfer (the Sorcerer's Apprentice
    // fault, RFC 1123 4.2.3.1); the timer repeats the block if it was lost.
    // An ACK of a block never sent, DATA and requests mean nothing here.
    if (kind != PacketKind::Ack || !IsAwaitedBlock(GetBlockNumber(datagram.Data))) {
        return;
    }
    if (stage_ == TransferStage::FinalBlock) {
        ShutDown(false);
        return;
    }
    if (!TransferPortKnown()) {
        // ACK 0 answers the write request; its port is the server's port
        // for the rest of the transfer.
        if (datagram.Port < 0) {
            HandleFatalError(0, "Negative port reported!");
            return;
        }
        AdoptTransferPort(datagram.Port);
    }
    SendNextBlock();
}

void TFTP_Writer::SendNextBlock()
{
    SendToServer(std::move(nextDataString_));
    ++lastBlock_;
    if (static_cast<int>(lastData_.Data.size()) == TFTPTotalBlockSize) {
        if (!FillNextDataString()) {
            return;
        }
    } else {
        stage_ = TransferStage::FinalBlock;
    }
    RestartTimer();
}

}  // namespace ostrel
