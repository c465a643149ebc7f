#pragma once
// A server's sending face: answers a client's read request with a local
// file. The request and the client's address come from whoever read them
// (the server's listening socket); the transfer answers from a port of its
// own, or through the link it was given. It grants the options the server
// allows of those asked (tsize the file's true size) and sends the OACK,
// then the file once ACK 0 answers it; without options, DATA 1 goes at
// once. From then on it sends as TFTP_FileSender does.

#include "engine/TFTP_FileSender.h"
#include "engine/TFTP_Request.h"

#include <memory>
#include <string>

namespace ostrel {

class TFTP_ServedRead : public TFTP_FileSender {
public:
    static std::shared_ptr<TFTP_ServedRead> Create() { return std::make_shared<TFTP_ServedRead>(); }

    TFTP_ServedRead() = default;
    ~TFTP_ServedRead() override = default;

    // Answers `request` (a read request) from `peerAddress`:`peerPort` with
    // `file`. False when it could not: the transfer has failed and the
    // client has been told why (ERROR 1 for a missing file, 2 for one it
    // may not read). Once per object.
    bool Serve(const TFTP_Request& request, const std::string& peerAddress, int peerPort, FolderItemPtr file,
               const TFTP_Options::ServerAllows& allows);

protected:
    // A server's transfer starts with Serve, never with StartTransfer.
    bool Event_Start() override;
    void Event_HandleAnswer(const Datagram& datagram, PacketKind kind) override;
};

}  // namespace ostrel
