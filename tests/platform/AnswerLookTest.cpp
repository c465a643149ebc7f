// When the I/O loop looks for an answer before it sleeps: only after a
// batch with datagrams, and after a look that found nothing only once a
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
    while (!look.ShouldLook(true))
        ++batches;
    return batches;
}

TEST(AnswerLook, LooksOnlyAfterDatagrams)
{
    AnswerLook look;
    EXPECT_FALSE(look.ShouldLook(false));
    EXPECT_TRUE(look.ShouldLook(true));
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
    // A batch without datagrams does not count towards the pause.
    look.Found();
    look.Missed();
    EXPECT_FALSE(look.ShouldLook(false));
    EXPECT_EQ(BatchesUntilLook(look), AnswerLook::FirstPause);
}

}  // namespace
}  // namespace ostrel
