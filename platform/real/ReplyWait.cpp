#include "platform/real/ReplyWait.h"

#include <cerrno>
#include <poll.h>
#include <time.h>

namespace ostrel {

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::int64_t MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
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

void ReplyWait::Handled()
{
    if (awaited_ == nullptr) {
        Expect(nextInBurst_);
    }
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
            awaited_->Missed();
            return;  // the datagram, if any, comes through the event loop
        }
    }
}

}  // namespace ostrel
