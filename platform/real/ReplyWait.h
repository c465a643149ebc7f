#pragma once
// Waits briefly, spinning, for the next datagram a socket expects, but only
// where that pays. Two arrivals are expected: the answer to a datagram just
// sent (TFTP is lock-step, or waits for the ACK of a window: nothing moves
// until the peer answers), and the next datagram of a burst the peer is
// sending (a window of blocks). When the peer runs on a core of its own,
// either comes within microseconds, sooner than the process can go to sleep
// in the event loop and be woken again, and a peer that need not wake this
// process sends faster. When the cores are busy, the peer shares one with
// this process, and a spin only delays the datagram it waits for; with
// several transfers at once, it delays the others. So the socket spins only
// when it is the only one, a core was to spare lately (IdleCores), and such
// datagrams have been coming within the spin (ArrivalEstimate, one for each
// kind); the spin ends as soon as a datagram is readable, which is then
// read as usual, never announced here.

#include "platform/real/ArrivalEstimate.h"
#include "platform/real/IdleCores.h"

#include <cstdint>

namespace ostrel {

class ReplyWait {
public:
    // A datagram has just gone out; its answer is awaited.
    void Sent();
    // A received datagram was found readable without spinning.
    void Arrived();
    // A received datagram has been handled. If nothing went out in answer,
    // the peer may be sending a burst: its next datagram is awaited. True
    // when something went out.
    bool Handled();
    // Before going back to the event loop: if a datagram is awaited and
    // spinning pays, waits until fd is readable or the budget is spent.
    // `alone`: no other socket of this process is open.
    void Await(int fd, bool alone);

private:
    void Expect(ArrivalEstimate& estimate);
    bool Pays(bool alone);

    ArrivalEstimate answer_;
    ArrivalEstimate nextInBurst_;
    ArrivalEstimate* awaited_ = nullptr;  // null while nothing is awaited
    std::int64_t dueAtNs_ = 0;
    IdleCores idleCores_;
};

}  // namespace ostrel
