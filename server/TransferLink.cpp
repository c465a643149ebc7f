/*
 * Passes sends through to the socket until Close, which closes an owned socket and then runs the
 * close callback just once.
 */
#include "server/TransferLink.h"

#include <utility>

namespace ostrel {

TransferLink::TransferLink(std::shared_ptr<TFTP_Link> socket, bool ownsSocket, std::function<void()> onClose)
    : socket_(std::move(socket))
    , ownsSocket_(ownsSocket)
    , onClose_(std::move(onClose))
{
}

void TransferLink::Send(const Datagram& datagram)
{
    if (onClose_) {
        socket_->Send(datagram);  // nothing leaves once closed
    }
}

void TransferLink::SendBatch(const std::vector<Datagram>& datagrams)
{
    if (onClose_) {
        socket_->SendBatch(datagrams);
    }
}

int TransferLink::LocalPort() const
{
    return socket_->LocalPort();
}

void TransferLink::Close()
{
    if (!onClose_) {
        return;
    }
    if (ownsSocket_) {
        socket_->Close();
    }
    // Clearing onClose_ before it runs makes any later Close, Send or SendBatch a no-op.
    std::exchange(onClose_, nullptr)();
}

}  // namespace ostrel
