#pragma once
// One non-blocking UDP socket of the system, as both real socket drivers use
// it: binding (or adopting a bound socket), the hop limit, sending one
// datagram or a batch, receiving a batch, and the ICMP answers the kernel
// keeps about earlier datagrams. No event loop here: a driver watches the
// descriptor and decides when to call. The last destination's socket
// address and the last sender's text are cached: a transfer talks to one
// peer, and the per-datagram path then does no parsing or formatting.

#include "platform/AddressText.h"
#include "platform/Datagram.h"

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class UdpEndpoint {
public:
    // The most datagrams one system call takes in or sends.
    static constexpr std::size_t BatchSize = 64;

    UdpEndpoint();
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;

    // As SocketDriver's: 0 or the OS error number.
    int Bind(int port, const std::string& familyHint);
    int BindAt(const std::string& localAddress, int port);
    // Takes `fd`, a UDP socket already bound (by the port-69 helper); it is
    // this endpoint's from then on, closed with it, or at once when refused
    // (anything but a bound IPv4 or IPv6 UDP socket).
    int Adopt(int fd);
    void Close();

    int Fd() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Port() const { return port_; }
    void SetHopLimit(int hops);

    // Both return 0, or the OS error number that the socket's owner is to
    // hear of. A datagram the system had no room for is lost quietly, as
    // the network may lose it.
    int Send(const Datagram& datagram);
    int SendBatch(const std::vector<Datagram>& datagrams);
    // Appends what has arrived, at most `most` datagrams, to `into`; 0, or
    // the OS error number of a lasting failure.
    int Receive(std::deque<Datagram>& into, std::size_t most);

    // The peers (address, port) whose computers answered that nothing
    // listens there, since the last call.
    std::vector<std::pair<std::string, int>> TakeUnreachable() { return std::exchange(unreachable_, {}); }

private:
    int Open(const SocketAddress& local, bool dualStack);
    int TakeOver(int fd, int family);
    void ApplyHopLimit();
    // The socket address to send to, or null with the error number.
    const SocketAddress* Destination(const Datagram& datagram, int& error);
    const std::string& SenderText(const sockaddr_storage& sender, socklen_t length);
    // What a failed call's error number means for the owner: 0 when it is
    // only news (ICMP answers, drained here) or a quiet loss.
    int Judge(int error);
    void DrainErrorQueue();
    void AddReceived(std::deque<Datagram>& into, const sockaddr_storage& from, socklen_t fromLength, const char* bytes,
                     std::size_t length);

    int fd_ = -1;
    int family_ = 0;
    int port_ = 0;
    int hops_ = 0;
    std::string destinationText_;
    int destinationPort_ = -1;
    SocketAddress destination_;
    sockaddr_storage sender_{};
    socklen_t senderLength_ = 0;
    std::string senderText_;
    std::vector<std::pair<std::string, int>> unreachable_;
};

}  // namespace ostrel
