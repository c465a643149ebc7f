#pragma once
// What a faulty network does to every datagram, in each direction: the
// share of datagrams it loses, sends twice, or holds back so that the next
// one overtakes it, and a delay it adds to every datagram. The choices come
// from a seed (see FaultModel), so a transfer meets the same faults when run
// again. The loopback relay (FaultRelay) can also lower the window size a
// request asks for, as a server granting less would, to measure a client's
// smaller windows.

#include <chrono>
#include <cstdint>

namespace ostrel::testsupport {

struct FaultSettings {
    // How long a datagram held back waits at most for the next one to
    // overtake it.
    static constexpr std::chrono::milliseconds ReorderHold{10};

    double lossRate = 0;       // 0 to 1
    double duplicateRate = 0;  // 0 to 1
    double reorderRate = 0;    // 0 to 1
    // Added to every datagram, each way: half of an emulated round trip.
    std::chrono::microseconds oneWayDelay{0};
    // A request's windowsize above this goes to the server as this; 0
    // leaves requests as they are.
    int windowSizeCap = 0;
    // The relay sends each client's datagrams to the server from a loopback
    // address of its own (127.0.0.2, .3, ...), as devices on a network
    // come from theirs: a server that limits transfers per address then
    // sees many clients, not one.
    bool addressPerClient = false;
    std::uint64_t seed = 1;
};

}  // namespace ostrel::testsupport
