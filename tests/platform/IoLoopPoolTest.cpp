// Which I/O thread takes a new transfer: one that carries nothing, else a
// new one while there are fewer than the most, else the least busy.

#include "platform/real/IoLoopPool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace ostrel {
namespace {

TEST(IoLoopPool, ANewTransferGoesToAnIdleLoopElseANewOneElseTheLeastBusy)
{
    struct Case {
        std::vector<int> loads;
        std::size_t mostLoops;
        std::size_t chosen;
        const char* why;
    };
    const Case cases[] = {
        {{}, 4, 0, "the first loop is started"},
        {{0}, 4, 0, "transfers one after another share one loop"},
        {{2, 0, 1}, 4, 1, "the first idle loop"},
        {{1, 2}, 4, 2, "a new loop while there are fewer than the most"},
        {{3, 1, 2}, 3, 1, "the least busy once there are the most"},
        {{2, 2}, 2, 0, "the first of equals"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IoLoopPool::Choose(c.loads, c.mostLoops), c.chosen) << c.why;
    }
}

}  // namespace
}  // namespace ostrel
