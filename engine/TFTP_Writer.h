#pragma once
// The sending direction: sends a local file to the server with a write
// request, learns the server's transfer port from its answer (ACK 0, or an
// OACK when options were asked), then sends the file in DATA blocks: in
// lock-step, 512 bytes a block, or, with negotiated options, a window of
// larger blocks before each ACK (RFC 7440). Here the block counter is the
// number of the DATA block sent last. The blocks in flight are kept until
// acknowledged, so memory stays flat in the file's size. Only regular files
// are sent, and a file that cannot be read to the size it had at the start
// never ends in a success.

#include "engine/TFTP_Base.h"

#include <deque>
#include <memory>
#include <string>

namespace ostrel {

class TFTP_Writer : public TFTP_Base {
public:
    static std::shared_ptr<TFTP_Writer> Create() { return std::make_shared<TFTP_Writer>(); }

    // Why a FIFO, a device or a socket is not sent; the window says the same
    // when such a file is chosen.
    static constexpr const char* NotRegularText = "Couldn't open file: only regular files can be sent";

    TFTP_Writer() = default;
    ~TFTP_Writer() override = default;

    bool IsReceiving() const override { return false; }

protected:
    bool Event_Start() override;
    void Event_HandlePacket(const Datagram& datagram, PacketKind kind) override;
    // Prepares the DATA packet after the last one prepared. A read error,
    // or a file that ends before the size it had when the transfer began,
    // fails the transfer and returns false.
    bool FillNextDataString();
    void RepeatUnacknowledged() override;

private:
    // A prepared DATA packet, and when it last went out (NowUs; -1: not
    // yet).
    struct Block {
        std::string packet;
        std::int64_t sentAtUs = -1;
    };

    bool OpenFile();
    void HandleAck(const Datagram& datagram);
    void HandleOptionAck(const Datagram& datagram);
    void MakeProgress(std::int64_t block);
    void HandleDuplicateAck();
    // Sends the window's blocks not sent yet, preparing them first; with
    // `again`, the ones sent and not acknowledged go again first. Then it
    // prepares the next window, while the server takes this one, so that
    // its blocks go out as soon as the ACK comes, and the timer's period
    // runs anew.
    void SendWindow(bool again);
    // Prepares blocks until `count` are held or the last one is; false
    // when reading failed the transfer.
    bool PrepareBlocks(std::size_t count);
    void Send(Block& block);
    // A local failure once the server is in the transfer is told to it.
    void FailReading(std::string text);

    std::deque<Block> window_;     // prepared DATA packets from block acked_ + 1 on, up to two windows
    std::string readAhead_;        // bytes read from the file, not yet in a packet
    std::int64_t acked_ = 0;       // the last block acknowledged
    std::int64_t prepared_ = 0;    // the last block prepared
    std::int64_t finalBlock_ = 0;  // the short, last block, once read (0 before)
    std::int64_t bytesRead_ = 0;
    bool repeatedSinceProgress_ = false;
};

}  // namespace ostrel
