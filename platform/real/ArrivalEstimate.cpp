#include "platform/real/ArrivalEstimate.h"

#include <algorithm>

namespace ostrel {

namespace {

// Room above the typical arrival time before the wait gives up.
constexpr std::int64_t WaitMarginNs = 20'000;
constexpr int WaitFactor = 2;
// The smoothed figure moves an eighth of the way towards each new arrival.
constexpr int SmoothingShift = 3;
// One arrival after a long pause (the end of a transfer, a device writing
// its flash) counts as no more than this, so that a few quick ones bring
// the figure back down.
constexpr std::int64_t LongestSampleNs = 4 * ArrivalEstimate::LongestWaitNs;
// Arrivals let come without spinning after the first miss, doubling with
// each further one up to the most; an arrival within the spin starts over.
constexpr int FirstSkipAfterMiss = 16;
constexpr int MostSkipAfterMiss = 4096;

}  // namespace

std::int64_t ArrivalEstimate::Budget() const
{
    if (typicalNs_ < 0) {
        return LongestWaitNs;  // nothing known yet: find out
    }
    if (typicalNs_ > LongestWaitNs) {
        return 0;
    }
    return std::min(LongestWaitNs, typicalNs_ * WaitFactor + WaitMarginNs);
}

bool ArrivalEstimate::TakeTurn()
{
    if (arrivalsToSkip_ > 0) {
        --arrivalsToSkip_;
        return false;
    }
    return true;
}

void ArrivalEstimate::Learn(std::int64_t arrivalNs)
{
    const std::int64_t sample = std::min(arrivalNs, LongestSampleNs);
    if (typicalNs_ < 0) {
        typicalNs_ = sample;
    } else {
        typicalNs_ += (sample - typicalNs_) >> SmoothingShift;
    }
}

void ArrivalEstimate::Caught(std::int64_t arrivalNs)
{
    Learn(arrivalNs);
    skipAfterMiss_ = 0;
}

void ArrivalEstimate::Missed()
{
    skipAfterMiss_ = std::clamp(skipAfterMiss_ * 2, FirstSkipAfterMiss, MostSkipAfterMiss);
    arrivalsToSkip_ = skipAfterMiss_;
}

}  // namespace ostrel
