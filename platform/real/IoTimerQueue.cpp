/*
 * Keeps timers by id and a min-heap of (deadline, order, id) entries; a timer's live entry is the
 * one whose order matches armedEntry, so stale entries left by Remove, Stop or an earlier re-arm
 * are skipped when popped. Start pushes only when the new deadline is earlier than the armed one;
 * RunDue re-arms a timer whose deadline has moved later.
 */
#include "platform/real/IoTimerQueue.h"

#include <utility>

namespace ostrel {

int IoTimerQueue::Add(std::function<void()> onExpiry)
{
    const int id = nextId_++;
    timers_[id].onExpiry = std::move(onExpiry);
    return id;
}

void IoTimerQueue::Remove(int id)
{
    // Its heap entry finds nothing when it comes due.
    timers_.erase(id);
}

void IoTimerQueue::Start(int id, Clock::time_point now, std::chrono::microseconds period, bool repeating)
{
    const auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    Timer& timer = found->second;
    timer.period = period;
    timer.repeating = repeating;
    timer.running = true;
    timer.deadline = now + period;
    // Example: armed for t+50ms and restarted at t+10 with 50ms, the new deadline t+60 is later,
    // so nothing is pushed; the t+50 entry re-arms for t+60 when it comes due.
    if (!timer.armed || timer.armedFor > timer.deadline) {
        Arm(id, timer, timer.deadline);
    }
}

void IoTimerQueue::Stop(int id)
{
    // The entry may stay in the heap; its coming due finds nothing running.
    if (const auto found = timers_.find(id); found != timers_.end()) {
        found->second.running = false;
    }
}

void IoTimerQueue::Arm(int id, Timer& timer, Clock::time_point at)
{
    timer.armed = true;
    timer.armedFor = at;
    timer.armedEntry = nextOrder_;
    heap_.push(Entry{at, nextOrder_++, id});
}

IoTimerQueue::Timer* IoTimerQueue::Live(const Entry& entry)
{
    const auto found = timers_.find(entry.id);
    if (found == timers_.end() || !found->second.armed || found->second.armedEntry != entry.order) {
        return nullptr;
    }
    return &found->second;
}

std::int64_t IoTimerQueue::WaitUs(Clock::time_point now) const
{
    if (heap_.empty()) {
        return -1;
    }
    const Clock::time_point due = heap_.top().due;
    // A deadline already passed gives 0: the loop polls without sleeping.
    if (due <= now) {
        return 0;
    }
    return std::chrono::ceil<std::chrono::microseconds>(due - now).count();
}

void IoTimerQueue::RunDue(Clock::time_point now)
{
    while (!heap_.empty() && heap_.top().due <= now) {
        const Entry entry = heap_.top();
        heap_.pop();
        Timer* timer = Live(entry);
        if (timer == nullptr) {
            continue;
        }
        // Its entry has left the heap, so it has none until re-armed; without this, Start would
        // never push a new one.
        timer->armed = false;
        if (!timer->running) {
            continue;
        }
        if (timer->deadline > now) {
            Arm(entry.id, *timer, timer->deadline);  // restarted since it was armed
            continue;
        }
        if (timer->repeating) {
            // The next period counts from now, not from the missed deadline, so late expiries do
            // not bunch up.
            timer->deadline = now + timer->period;
            Arm(entry.id, *timer, timer->deadline);
        } else {
            timer->running = false;
        }
        // The expiry may remove this timer: call a copy.
        const std::function<void()> onExpiry = timer->onExpiry;
        onExpiry();
    }
}

}  // namespace ostrel
