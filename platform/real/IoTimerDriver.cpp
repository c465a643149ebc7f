/*
 * Maps each Timer call onto one timer of the loop's IoTimerQueue, added at construction and
 * removed at destruction; every start counts its period from the current time.
 */
#include "platform/real/IoTimerDriver.h"

#include "platform/real/IoLoop.h"

#include <utility>

namespace ostrel {

IoTimerDriver::IoTimerDriver(IoLoop& loop, std::function<void()> onExpiry)
    : loop_(loop)
    , id_(loop.Timers().Add(std::move(onExpiry)))
{
}

IoTimerDriver::~IoTimerDriver()
{
    loop_.Timers().Remove(id_);
}

void IoTimerDriver::Start(int periodMs, bool repeating)
{
    loop_.Timers().Start(id_, IoTimerQueue::Clock::now(), std::chrono::milliseconds(periodMs), repeating);
}

// Like Start, but one-shot and in microseconds.
void IoTimerDriver::StartOnceUs(std::int64_t delayUs)
{
    loop_.Timers().Start(id_, IoTimerQueue::Clock::now(), std::chrono::microseconds(delayUs), false);
}

void IoTimerDriver::Stop()
{
    loop_.Timers().Stop(id_);
}

}  // namespace ostrel
