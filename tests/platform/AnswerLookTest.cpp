// When the I/O loop looks for an answer before it sleeps: only after a
// batch with datagrams on one socket, and after a look that found nothing only once a
// pause has passed that doubles with each miss, up to its limit; a look
// that finds one ends the doubling.

#include "platform/real/AnswerLook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel {
namespace {

// How many batches with datagrams pass, from now, before the next look.
int BatchesUntilLook(AnswerLook& look)
{
    int batches = 0;
    while (!look.ShouldLook(1))
        ++batches;
    return batches;
}

TEST(AnswerLook, LooksOnlyAfterDatagramsOnOneSocket)
{
    AnswerLook look;
    EXPECT_FALSE(look.ShouldLook(0));
    EXPECT_FALSE(look.ShouldLook(2)) << "a loop busy with several transfers";
    EXPECT_TRUE(look.ShouldLook(1));
}

TEST(AnswerLook, EachMissDoublesThePauseUpToItsLimitAndAFindEndsIt)
{
    AnswerLook look;
    int expected = AnswerLook::FirstPause;
    for (int miss = 0; miss < 12; ++miss) {
        look.Missed();
        EXPECT_EQ(BatchesUntilLook(look), expected) << "after miss " << miss + 1;
        expected = std::min(expected * 2, AnswerLook::LongestPause);
    }
    look.Found();
    look.Missed();
    EXPECT_EQ(BatchesUntilLook(look), AnswerLook::FirstPause);
    // A batch without datagrams, or with several sockets', does not count
    // towards the pause.
    look.Found();
    look.Missed();
    EXPECT_FALSE(look.ShouldLook(0));
    EXPECT_FALSE(look.ShouldLook(3));
    EXPECT_EQ(BatchesUntilLook(look), AnswerLook::FirstPause);
}

}  // namespace
}  // namespace ostrel
