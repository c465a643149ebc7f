#pragma once
// The sending direction: sends a local file to the server with a write
// request, learns the server's transfer port from ACK 0, then sends the file
// in lock-step DATA blocks of 512 bytes. The next block is read ahead as soon
// as the current one has gone out. Here the block counter is the number of
// the ACK awaited, which is the number of the DATA block sent last. Only
// regular files are sent, and a file that cannot be read to the size it had
// at the start never ends in a success.

#include "engine/TFTP_Base.h"

#include <memory>
#include <string>

namespace ostrel {

class TFTP_Writer : public TFTP_Base {
public:
    static std::shared_ptr<TFTP_Writer> Create() { return std::make_shared<TFTP_Writer>(); }

    TFTP_Writer() = default;
    ~TFTP_Writer() override = default;

protected:
    bool Event_Start() override;
    void Event_HandlePacket(const Datagram& datagram, PacketKind kind) override;
    // Prepares the DATA packet after the one last sent. A read error, or a
    // file that ends before the size it had when the transfer began, fails
    // the transfer and returns false.
    bool FillNextDataString();

private:
    bool OpenFile();
    void SendNextBlock();
    // A local failure once the server is in the transfer is told to it.
    void FailReading(std::string text);

    std::string nextDataString_;
    std::int64_t bytesRead_ = 0;
};

}  // namespace ostrel
