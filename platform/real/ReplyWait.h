#pragma once
// Waits briefly, spinning, for the answer to a datagram a socket has just
// sent, but only where that pays. TFTP is lock-step: nothing moves until the
// peer answers. When the peer runs on a core of its own, the answer comes
// within tens of microseconds, sooner than the process can go to sleep in
// the event loop and be woken again. When the cores are busy, the peer
// shares one with this process, and a spin only delays the answer it waits
// for; with several transfers at once, it delays the others. So the socket
// spins only when it is the only one, a core stood idle lately (IdleCores),
// and answers have been coming within the spin; the spin ends as soon as the
// answer is readable, which is then read as usual, never announced here.
//
// The wait adapts to the peer: it keeps a smoothed figure of how long
// answers take (measured here when the answer comes while waiting, and from
// the read notification when it comes later) and waits only while that
// figure is short. A slow device or link (milliseconds) gets no spinning,
// and its answers still keep the figure up to date, so a link that becomes
// fast is noticed. A spin that ends without the answer stops spinning for a
// number of answers that doubles with each such miss.

#include "platform/real/IdleCores.h"

#include <cstdint>

namespace ostrel {

class ReplyWait {
public:
    // Beyond this, sleeping in the event loop costs less than spinning.
    static constexpr std::int64_t LongestWaitNs = 200'000;

    // A datagram has just gone out; its answer is awaited.
    void Sent();
    // Before going back to the event loop: if an answer is awaited and
    // spinning pays, waits until fd is readable or the budget is spent.
    // `alone`: no other socket of this process is open.
    void Await(int fd, bool alone);
    // A datagram was found readable without spinning.
    void AnswerSeen();

private:
    std::int64_t Budget() const;
    bool Pays(std::int64_t nowNs, bool alone);
    void Learn(std::int64_t answerNs);
    void Missed();

    std::int64_t sentAtNs_ = 0;
    bool awaiting_ = false;
    std::int64_t typicalNs_ = -1;  // smoothed answer time; -1 until known
    int answersToSkip_ = 0;        // answers to let come without spinning
    int skipAfterMiss_ = 0;        // the same after the next miss
    IdleCores idleCores_;
};

}  // namespace ostrel
