#include "platform/real/ReplyWait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <time.h>

namespace ostrel {

namespace {

// Room above the typical answer time before the wait gives up.
constexpr std::int64_t WaitMarginNs = 20'000;
constexpr int WaitFactor = 2;
// The smoothed figure moves an eighth of the way towards each new answer.
constexpr int SmoothingShift = 3;
constexpr std::int64_t NsPerSecond = 1'000'000'000;
// Answers let come without spinning after the first miss, doubling with
// each further one up to the most; an answer within the spin starts over.
constexpr int FirstSkipAfterMiss = 16;
constexpr int MostSkipAfterMiss = 4096;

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

std::int64_t ReplyWait::Budget() const
{
    if (typicalNs_ < 0) {
        return LongestWaitNs;  // nothing known yet: find out
    }
    if (typicalNs_ > LongestWaitNs) {
        return 0;
    }
    return std::min(LongestWaitNs, typicalNs_ * WaitFactor + WaitMarginNs);
}

void ReplyWait::Sent()
{
    sentAtNs_ = MonotonicNs();
    awaiting_ = true;
}

bool ReplyWait::Pays(std::int64_t nowNs, bool alone)
{
    if (!alone || Budget() == 0) {
        return false;
    }
    if (answersToSkip_ > 0) {
        --answersToSkip_;
        return false;
    }
    return idleCores_.AnyIdle(nowNs);
}

void ReplyWait::Await(int fd, bool alone)
{
    if (!awaiting_ || !Pays(sentAtNs_, alone)) {
        return;
    }
    const std::int64_t budget = Budget();
    for (;;) {
        if (Readable(fd)) {
            Learn(MonotonicNs() - sentAtNs_);
            skipAfterMiss_ = 0;
            return;
        }
        if (MonotonicNs() - sentAtNs_ >= budget) {
            Missed();
            return;  // the answer, if any, comes through the event loop
        }
    }
}

void ReplyWait::AnswerSeen()
{
    if (awaiting_) {
        Learn(MonotonicNs() - sentAtNs_);
    }
}

void ReplyWait::Learn(std::int64_t answerNs)
{
    awaiting_ = false;
    if (typicalNs_ < 0) {
        typicalNs_ = answerNs;
    } else {
        typicalNs_ += (answerNs - typicalNs_) >> SmoothingShift;
    }
}

void ReplyWait::Missed()
{
    skipAfterMiss_ = std::clamp(skipAfterMiss_ * 2, FirstSkipAfterMiss, MostSkipAfterMiss);
    answersToSkip_ = skipAfterMiss_;
}

}  // namespace ostrel
