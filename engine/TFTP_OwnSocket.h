#pragma once
// A transfer's own UDP socket: binds a local port, sends what the transfer
// sends, and hands each datagram it receives, and its failure, to the
// callbacks it was made with. Those run as events of their own, never from
// inside Send or Bind, and none after Close.

#include "engine/TFTP_Link.h"
#include "platform/UDPSocket.h"

#include <functional>
#include <string>

namespace ostrel {

class TFTP_OwnSocket final : public UDPSocket, public TFTP_Link {
public:
    using UnreachableFunction = std::function<void(const std::string& address, int port)>;
    TFTP_OwnSocket(std::function<void(const Datagram&)> onDatagram, std::function<void(int)> onError,
                   UnreachableFunction onUnreachable);

    // Binds `port` in the family of `peerAddress`: 0 or the OS error number
    // (IsConnected tells whether it is bound).
    int Bind(int port, const std::string& peerAddress);

    void Send(const Datagram& datagram) override { Write(datagram); }
    void SendBatch(const std::vector<Datagram>& datagrams) override { WriteBatch(datagrams); }
    int LocalPort() const override { return Port(); }
    void Close() override { UDPSocket::Close(); }

protected:
    void Event_DataAvailable() override;
    void Event_Error() override;
    void Event_Unreachable(const std::string& address, int port) override;

private:
    std::function<void(const Datagram&)> onDatagram_;
    std::function<void(int)> onError_;
    UnreachableFunction onUnreachable_;
};

}  // namespace ostrel
