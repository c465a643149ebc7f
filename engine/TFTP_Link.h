#pragma once
// Where a transfer's datagrams go out. A transfer is not its socket: a
// client's transfer, and a server's that answers from a port of its own,
// own a socket (TFTP_OwnSocket) that hands them each datagram it reads; a
// server that answers from the port its requests come in on gives each of
// its transfers a link to that socket and hands them their peer's datagrams
// itself. Either way a transfer is fed through TFTP_Base::Receive.

#include "platform/Datagram.h"

#include <vector>

namespace ostrel {

class TFTP_Link {
public:
    virtual ~TFTP_Link() = default;
    virtual void Send(const Datagram& datagram) = 0;
    // Sends several datagrams in order (a window of blocks), in one system
    // call where the socket can. By default, one Send each.
    virtual void SendBatch(const std::vector<Datagram>& datagrams)
    {
        for (const Datagram& datagram : datagrams) {
            Send(datagram);
        }
    }
    // The local port datagrams leave from (0 before binding).
    virtual int LocalPort() const = 0;
    // The transfer is done with the link; nothing more reaches it.
    virtual void Close() = 0;
};

}  // namespace ostrel
