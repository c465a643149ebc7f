/*
 * Starts a served read from a client's request, offering the granted options and waiting for ACK
 * 0, or sending DATA at once when none were granted.
 */
#include "engine/TFTP_ServedRead.h"

#include <utility>

namespace ostrel {

bool TFTP_ServedRead::Serve(const TFTP_Request& request, const std::string& peerAddress, int peerPort,
                            FolderItemPtr file, const TFTP_Options::ServerAllows& allows)
{
    if (!request.IsRead() || !BeginServing(request, peerAddress, peerPort, std::move(file))) {
        return false;
    }
    // The file is opened and read ahead before options are granted, because tsize is granted from
    // the size the stream saw when it opened.
    if (!OpenFile() || !ReadAhead()) {
        return false;
    }
    const std::string granted = GrantOptions(request, allows, fileStream_->SizeAtOpen());
    if (!granted.empty()) {
        OfferOptions(granted);
        return true;
    }
    EnterExchange();
    BeginExchange();
    // Beginning the exchange may already end the transfer, so success is reported only while it
    // still runs.
    return !TransferStage::HasEnded(GetStage());
}

bool TFTP_ServedRead::Event_Start()
{
    HandleFatalError(0, "A served transfer starts from its request");
    return false;
}

void TFTP_ServedRead::Event_HandleAnswer(const Datagram& datagram, PacketKind kind)
{
    // ACK 0 answers the OACK (RFC 2347); anything else waits for it.
    if (kind == PacketKind::Ack && GetBlockNumber(datagram.Data) == 0) {
        NoteAnswerToOffer();
        EnterExchange();
        BeginExchange();
    }
}

}  // namespace ostrel
