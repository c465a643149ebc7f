#include "engine/TFTP_Writer.h"

namespace ostrel {

bool TFTP_Writer::Event_Start()
{
    if (!OpenFile() || !BindSocket() || !ReadAhead()) {
        return false;
    }
    PrepareOptions(fileStream_->SizeAtOpen());
    SendRequest(OpWriteRequest);
    return true;
}

void TFTP_Writer::Event_HandleAnswer(const Datagram& datagram, PacketKind kind)
{
    if (kind == PacketKind::Ack) {
        HandleFirstAck(datagram);
    } else if (kind == PacketKind::OptionAck) {
        HandleOptionAck(datagram);
    }
}

void TFTP_Writer::HandleFirstAck(const Datagram& datagram)
{
    // Only ACK 0 answers the write request; its port is the server's port
    // for the rest of the transfer.
    if (GetBlockNumber(datagram.Data) != 0) {
        return;
    }
    if (datagram.Port < 0) {
        HandleFatalError(0, "Negative port reported!");
        return;
    }
    AdoptTransferPort(datagram.Port);
    EnterExchange();  // a plain answer: the server ignores options
    BeginExchange();
}

void TFTP_Writer::HandleOptionAck(const Datagram& datagram)
{
    // The OACK takes the place of ACK 0; it answers even a plain request
    // sent after the one with options.
    if (OptionsAsked() && AcceptOptionAck(datagram)) {
        BeginExchange();
    }
}

}  // namespace ostrel
