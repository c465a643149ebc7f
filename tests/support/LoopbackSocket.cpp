#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace ostrel::testsupport {

namespace {

sockaddr_in OnLoopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

}  // namespace

LoopbackSocket::LoopbackSocket()
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address = OnLoopback(0);
    socklen_t length = sizeof address;
    // A failure of socket, bind or getsockname closes what was opened and throws, so a constructed
    // object always holds a bound socket.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    ::close(fd_);
}

std::string LoopbackSocket::Address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackSocket::Receive(int& fromPort, int deadlineMs)
{
    pollfd waiting{fd_, POLLIN, 0};
    // A timeout or a poll error both return empty, as does an empty datagram, so the caller cannot
    // tell them apart.
    if (::poll(&waiting, 1, deadlineMs) != 1) {
        return {};
    }
    // recvfrom cuts a datagram longer than 2048 bytes to this length.
    char buffer[2048];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    fromPort = ntohs(from.sin_port);
    return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
}

void LoopbackSocket::SendTo(int port, const std::string& data)
{
    const sockaddr_in to = OnLoopback(port);
    ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace ostrel::testsupport
