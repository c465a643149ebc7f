#pragma once
// A UDP socket with the operations and notifications the TFTP engine relies
// on: set Port, Connect (bind), then Write and Read datagrams; DataAvailable
// is raised once for each received datagram waiting, Error when the socket
// fails (LastErrorCode holds the OS error number). Notifications arrive as
// events of their own, never from inside Write or Connect, and none follow
// Close.

#include "platform/Backend.h"
#include "platform/Datagram.h"

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class UDPSocket {
public:
    UDPSocket();
    virtual ~UDPSocket();
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    // Before Connect: the local port asked for. After: the port bound.
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }

    // The address this socket will talk to; Connect binds in its family.
    void SetPeerAddressHint(const std::string& address) { peerHint_ = address; }

    // The one local address to bind to, as a server listens (numeric
    // text); empty, the default: any address of the peer's family.
    void SetLocalAddress(const std::string& address) { localAddress_ = address; }

    // Binds to Port(). On success LastErrorCode() is 0 and IsConnected() true.
    void Connect();
    bool IsConnected() const;
    // Instead of Connect: takes a UDP socket descriptor bound elsewhere
    // (the descriptor is this socket's from then on, closed if refused).
    // Returns 0 or the OS error number, also in LastErrorCode().
    int Adopt(int fd);
    int LastErrorCode() const { return lastError_; }

    // Time-to-live of outgoing datagrams (IP_TTL / IPV6_UNICAST_HOPS).
    int RouterHops() const { return hops_; }
    void SetRouterHops(int hops);

    void Write(const Datagram& datagram);
    // Writes several datagrams in order, in one system call where the
    // backend can.
    void WriteBatch(const std::vector<Datagram>& datagrams);
    // Removes and returns the next received datagram (empty when none).
    Datagram Read();
    void Close();

protected:
    virtual void Event_DataAvailable() { }
    virtual void Event_Error() { }
    virtual void Event_SendComplete() { }
    // The computer at `address` answered that nothing listens on `port`.
    virtual void Event_Unreachable(const std::string& /*address*/, int /*port*/) { }

private:
    int port_ = 0;
    int hops_ = 64;
    int lastError_ = 0;
    std::string peerHint_;
    std::string localAddress_;
    std::unique_ptr<SocketDriver> driver_;
};

}  // namespace ostrel
