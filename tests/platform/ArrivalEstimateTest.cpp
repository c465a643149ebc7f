// When the real socket spins for a datagram: only for peers that answer
// within microseconds, back soon after a long pause, and less after misses.

#include "platform/real/ArrivalEstimate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel {
namespace {

constexpr std::int64_t QuickNs = 10'000;         // a peer on the next core
constexpr std::int64_t SlowNs = 5'000'000;       // a device across a link
constexpr std::int64_t PauseNs = 3'000'000'000;  // a transfer's final wait

int TurnsSkipped(ArrivalEstimate& estimate)
{
    int skipped = 0;
    while (!estimate.TakeTurn()) {
        ++skipped;
    }
    return skipped;
}

TEST(ArrivalEstimateTest, SpinsOnlyForQuickArrivals)
{
    ArrivalEstimate estimate;
    EXPECT_EQ(estimate.Budget(), ArrivalEstimate::LongestWaitNs) << "nothing known yet: find out";
    estimate.Learn(QuickNs);
    EXPECT_GT(estimate.Budget(), QuickNs);
    EXPECT_LT(estimate.Budget(), ArrivalEstimate::LongestWaitNs);

    ArrivalEstimate slow;
    slow.Learn(SlowNs);
    EXPECT_EQ(slow.Budget(), 0);
}

TEST(ArrivalEstimateTest, ALongPauseDoesNotStopTheSpinForLong)
{
    ArrivalEstimate estimate;
    estimate.Learn(QuickNs);
    estimate.Learn(PauseNs);
    int quickOnes = 0;
    while (estimate.Budget() == 0 && quickOnes < 100) {
        estimate.Learn(QuickNs);
        ++quickOnes;
    }
    EXPECT_LE(quickOnes, 8);
}

TEST(ArrivalEstimateTest, MissesSkipTurnsThatDoubleUntilACatch)
{
    ArrivalEstimate estimate;
    estimate.Missed();
    EXPECT_EQ(TurnsSkipped(estimate), 16);
    estimate.Missed();
    EXPECT_EQ(TurnsSkipped(estimate), 32);
    estimate.Caught(QuickNs);
    estimate.Missed();
    EXPECT_EQ(TurnsSkipped(estimate), 16);
}

}  // namespace
}  // namespace ostrel
