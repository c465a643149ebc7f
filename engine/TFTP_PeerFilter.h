#pragma once
// Who a transfer talks to, and what it makes of a datagram's sender. The
// peer's address is known from the start; its port, for a client, from the
// peer's first answer (RFC 1350: the server answers from a port of its own),
// and for a server from the request. Anything from another address is not
// the transfer's business; anything from another port of the peer once its
// port is known is a stranger, turned away with ERROR 5 unless answering
// would be wrong (an ERROR is never answered, so two parties cannot trade
// them for ever).

#include "platform/Datagram.h"

#include <string>

namespace ostrel {

class TFTP_PeerFilter {
public:
    // A client's: `port` is where the request goes; the transfer port is
    // learned from the answer.
    void AwaitAnswer(std::string address, int port);
    // A server's: the request came from `address` and `port`.
    void KnowPeer(std::string address, int port);
    // The peer's first answer came from `port`.
    void Adopt(int port);

    enum class Verdict {
        Peer,          // from the peer (or, before its port is known, from its address)
        OtherAddress,  // ignored
        Stranger,      // another port of the peer's address, once its port is known
    };
    Verdict Check(const Datagram& datagram) const;

    const std::string& Address() const { return address_; }
    int Port() const { return port_; }
    bool PortKnown() const { return portKnown_; }

private:
    std::string address_;
    int port_ = 0;
    bool portKnown_ = false;
};

}  // namespace ostrel
