#pragma once
// The client's sending face: sends a local file to a server with a write
// request, learns the server's transfer port from its answer (ACK 0, or an
// OACK when options were asked), then sends the file as TFTP_FileSender
// does.

#include "engine/TFTP_FileSender.h"

#include <memory>

namespace ostrel {

class TFTP_Writer : public TFTP_FileSender {
public:
    static std::shared_ptr<TFTP_Writer> Create() { return std::make_shared<TFTP_Writer>(); }

    TFTP_Writer() = default;
    ~TFTP_Writer() override = default;

protected:
    bool Event_Start() override;
    void Event_HandleAnswer(const Datagram& datagram, PacketKind kind) override;

private:
    void HandleFirstAck(const Datagram& datagram);
    void HandleOptionAck(const Datagram& datagram);
};

}  // namespace ostrel
