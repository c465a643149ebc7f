#include "engine/TFTP_PeerFilter.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace ostrel {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    // Sender and resolved address come in the same text form, so the exact
    // comparison is the one that decides on every packet.
    if (a == b) {
        return true;
    }
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

void TFTP_PeerFilter::AwaitAnswer(std::string address, int port)
{
    address_ = std::move(address);
    port_ = port;
    portKnown_ = false;
}

void TFTP_PeerFilter::KnowPeer(std::string address, int port)
{
    address_ = std::move(address);
    port_ = port;
    portKnown_ = true;
}

void TFTP_PeerFilter::Adopt(int port)
{
    port_ = port;
    portKnown_ = true;
}

TFTP_PeerFilter::Verdict TFTP_PeerFilter::Check(const Datagram& datagram) const
{
    if (!EqualIgnoringCase(datagram.Address, address_)) {
        return Verdict::OtherAddress;
    }
    return portKnown_ && datagram.Port != port_ ? Verdict::Stranger : Verdict::Peer;
}

}  // namespace ostrel
