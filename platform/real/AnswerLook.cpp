/*
 * Allows a look only after batches with datagrams on exactly one socket while at most
 * mostBusyLoops_ loops are busy. Each miss then skips that many looks, 16, 32, 64 and so on up to
 * 4096, until a find resets the count.
 */
#include "platform/real/AnswerLook.h"

#include <algorithm>
#include <thread>

namespace ostrel {

int AnswerLook::MostBusyLoops()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

AnswerLook::AnswerLook(int mostBusyLoops)
    : mostBusyLoops_(mostBusyLoops)
{
}

bool AnswerLook::ShouldLook(int socketsWithDatagrams, int busyLoops)
{
    if (socketsWithDatagrams != 1 || busyLoops > mostBusyLoops_)
        return false;
    if (pause_ > 0) {
        --pause_;
        return false;
    }
    return true;
}

void AnswerLook::Found()
{
    nextPause_ = FirstPause;
}

void AnswerLook::Missed()
{
    pause_ = nextPause_;
    nextPause_ = std::min(nextPause_ * 2, LongestPause);
}

}  // namespace ostrel
