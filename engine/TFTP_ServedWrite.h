#pragma once
// A server's receiving face: answers a client's write request by receiving
// its file into the local file named by the server (into a temporary file
// beside it, moved into place only on success). The request and the
// client's address come from whoever read them; the transfer answers from a
// port of its own, or through the link it was given. It grants the options
// the server allows of those asked (tsize echoed) and sends the OACK, or
// ACK 0 without options; DATA 1 answers either. From then on it receives as
// TFTP_FileReceiver does.

#include "engine/TFTP_FileReceiver.h"
#include "engine/TFTP_Request.h"

#include <memory>
#include <string>

namespace ostrel {

class TFTP_ServedWrite : public TFTP_FileReceiver {
public:
    static std::shared_ptr<TFTP_ServedWrite> Create() { return std::make_shared<TFTP_ServedWrite>(); }

    TFTP_ServedWrite() = default;
    ~TFTP_ServedWrite() override = default;

    // Answers `request` (a write request) from `peerAddress`:`peerPort`,
    // receiving into `file`. False when it could not: the transfer has
    // failed and the client has been told why. Once per object.
    bool Serve(const TFTP_Request& request, const std::string& peerAddress, int peerPort, FolderItemPtr file,
               const TFTP_Options::ServerAllows& allows);

protected:
    // A server's transfer starts with Serve, never with StartTransfer.
    bool Event_Start() override;
    // A receiver acts on DATA only.
    void Event_HandleOther(const Datagram&, PacketKind) override { }
};

}  // namespace ostrel
