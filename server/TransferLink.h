#pragma once
// A served transfer's way out: the socket it answers from (a port of its
// own, or the server's listening socket in the mode that answers from the
// listening port), and the server told, once, when the transfer closes it,
// so that its slot is freed.

#include "engine/TFTP_Link.h"

#include <functional>
#include <memory>

namespace ostrel {

class TransferLink final : public TFTP_Link {
public:
    // `ownsSocket`: the socket is the transfer's alone and closes with it.
    TransferLink(std::shared_ptr<TFTP_Link> socket, bool ownsSocket, std::function<void()> onClose);

    void Send(const Datagram& datagram) override;
    void SendBatch(const std::vector<Datagram>& datagrams) override;
    int LocalPort() const override;
    void Close() override;

private:
    std::shared_ptr<TFTP_Link> socket_;
    bool ownsSocket_;
    std::function<void()> onClose_;  // until it has run
};

}  // namespace ostrel
