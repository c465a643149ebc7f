#include "platform/real/AnswerLook.h"

#include <algorithm>

namespace ostrel {

bool AnswerLook::ShouldLook(int socketsWithDatagrams)
{
    if (socketsWithDatagrams != 1)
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
