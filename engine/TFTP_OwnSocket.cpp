/*
 * Passes the socket's events on to the callbacks it was made with: each datagram read goes to
 * onDatagram, the error code to onError, and an unreachable report's address and port to
 * onUnreachable.
 */
#include "engine/TFTP_OwnSocket.h"

#include <utility>

namespace ostrel {

TFTP_OwnSocket::TFTP_OwnSocket(std::function<void(const Datagram&)> onDatagram, std::function<void(int)> onError,
                               UnreachableFunction onUnreachable)
    : onDatagram_(std::move(onDatagram))
    , onError_(std::move(onError))
    , onUnreachable_(std::move(onUnreachable))
{
}

int TFTP_OwnSocket::Bind(int port, const std::string& peerAddress)
{
    SetPort(port);
    SetPeerAddressHint(peerAddress);
    Connect();
    // Connect's outcome is read back as the error code, so 0 means the port is bound.
    return LastErrorCode();
}

void TFTP_OwnSocket::Event_DataAvailable()
{
    const Datagram datagram = Read();
    onDatagram_(datagram);
}

void TFTP_OwnSocket::Event_Unreachable(const std::string& address, int port)
{
    onUnreachable_(address, port);
}

void TFTP_OwnSocket::Event_Error()
{
    onError_(LastErrorCode());
}

}  // namespace ostrel
