// When the I/O loop looks for an answer before it sleeps: only after a
// batch with datagrams on one socket, while few of the process's loops
// carry transfers, and after a look that found nothing only once a
// pause has passed that doubles with each miss, up to its limit; a look
// that finds one ends the doubling.

#include "platform/real/AnswerLook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel {
namespace {

constexpr int MostBusyLoops = 2;

// How many batches with datagrams pass, from now, before the next look.
int BatchesUntilLook(AnswerLook& look)
{
    int batches = 0;
    while (!look.ShouldLook(1, 1))
        ++batches;
    return batches;
}

TEST(AnswerLook, LooksOnlyAfterDatagramsOnOneSocketWhileFewLoopsCarryTransfers)
{
    struct Case {
        int socketsWithDatagrams;
        int busyLoops;
        bool looks;
        const char* why;
    };
    const Case cases[] = {
        {0, 1, false, "a batch of timers or tasks only"},
        {2, 1, false, "a loop busy with several transfers"},
        {1, MostBusyLoops + 1, false, "more loops with transfers than may look"},
        {1, MostBusyLoops, true, "as many as may look"},
        {1, 1, true, "one transfer in the process"},
    };
    for (const Case& c : cases) {
        AnswerLook look(MostBusyLoops);
        EXPECT_EQ(look.ShouldLook(c.socketsWithDatagrams, c.busyLoops), c.looks) << c.why;
    }
}

TEST(AnswerLook, EachMissDoublesThePauseUpToItsLimitAndAFindEndsIt)
{
    AnswerLook look(MostBusyLoops);
    int expected = AnswerLook::FirstPause;
    for (int miss = 0; miss < 12; ++miss) {
        look.Missed();
        EXPECT_EQ(BatchesUntilLook(look), expected) << "after miss " << miss + 1;
        expected = std::min(expected * 2, AnswerLook::LongestPause);
    }
    look.Found();
    look.Missed();
    EXPECT_EQ(BatchesUntilLook(look), AnswerLook::FirstPause);
    // A batch without datagrams, with several sockets', or while too many
    // loops carry transfers does not count towards the pause.
    look.Found();
    look.Missed();
    EXPECT_FALSE(look.ShouldLook(0, 1));
    EXPECT_FALSE(look.ShouldLook(3, 1));
    EXPECT_FALSE(look.ShouldLook(1, MostBusyLoops + 1));
    EXPECT_EQ(BatchesUntilLook(look), AnswerLook::FirstPause);
}

}  // namespace
}  // namespace ostrel
