/*
 * Records which estimate is awaited and since when: Sent or Handled picks one and stamps the
 * monotonic clock, Arrived feeds that estimate the gap, and Await spins on a zero-timeout poll
 * until the socket is readable or the estimate's budget runs out.
 */
#include "platform/real/ReplyWait.h"

#include "platform/real/ClockNs.h"

#include <cerrno>
#include <poll.h>

namespace ostrel {

namespace {

std::int64_t MonotonicNs()
{
    return ClockNs(CLOCK_MONOTONIC);
}

bool Readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&watched, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

void ReplyWait::Expect(ArrivalEstimate& estimate)
{
    awaited_ = &estimate;
    dueAtNs_ = MonotonicNs();
}

void ReplyWait::Sent()
{
    Expect(answer_);
}

bool ReplyWait::Handled()
{
    if (awaited_ == &answer_) {
        return true;  // Sent() since the datagram arrived
    }
    Expect(nextInBurst_);
    return false;
}

void ReplyWait::Arrived()
{
    if (awaited_ != nullptr) {
        awaited_->Learn(MonotonicNs() - dueAtNs_);
        awaited_ = nullptr;
    }
}

bool ReplyWait::Pays(bool alone)
{
    // Evaluated left to right, so IdleCores is asked only after the estimate has agreed.
    return alone && awaited_->Budget() > 0 && awaited_->TakeTurn() && idleCores_.SpareCore(dueAtNs_);
}

void ReplyWait::Await(int fd, bool alone)
{
    if (awaited_ == nullptr || !Pays(alone)) {
        return;
    }
    const std::int64_t budget = awaited_->Budget();
    for (;;) {
        const std::int64_t waitedNs = MonotonicNs() - dueAtNs_;
        if (Readable(fd)) {
            awaited_->Caught(waitedNs);
            awaited_ = nullptr;
            return;
        }
        if (waitedNs >= budget) {
            // awaited_ stays set, so a later Arrived still teaches the estimate the whole gap.
            awaited_->Missed();
            return;  // the datagram, if any, comes through the event loop
        }
    }
}

}  // namespace ostrel
