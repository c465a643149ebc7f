#pragma once
// A UDP socket on 127.0.0.1, on a free port, that does nothing unless asked:
// a server that never answers, or one a test speaks for datagram by
// datagram. Closed with the object.

#include <string>

namespace ostrel::testsupport {

class LoopbackSocket {
public:
    // Throws std::runtime_error when no port can be had.
    LoopbackSocket();
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int Fd() const { return fd_; }
    int Port() const { return port_; }
    // "127.0.0.1:PORT", as a client is given a server.
    std::string Address() const;

    // The next datagram and the port it came from; empty when none came
    // within `deadlineMs`.
    std::string Receive(int& fromPort, int deadlineMs);
    void SendTo(int port, const std::string& data);

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace ostrel::testsupport
