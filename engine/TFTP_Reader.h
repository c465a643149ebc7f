#pragma once
// The client's receiving face: fetches a file from a server with a read
// request, learns the server's transfer port from DATA block 1 (or from its
// OACK, answered with ACK 0, when options were asked), then receives the
// file as TFTP_FileReceiver does. The request names the target.

#include "engine/TFTP_FileReceiver.h"

#include <memory>

namespace ostrel {

class TFTP_Reader : public TFTP_FileReceiver {
public:
    static std::shared_ptr<TFTP_Reader> Create() { return std::make_shared<TFTP_Reader>(); }

    TFTP_Reader() = default;
    ~TFTP_Reader() override = default;

protected:
    bool Event_Start() override;
    void Event_HandleOther(const Datagram& datagram, PacketKind kind) override;

private:
    void HandleOptionAck(const Datagram& datagram);
};

}  // namespace ostrel
