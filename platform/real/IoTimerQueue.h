#pragma once
// The I/O thread's timers: a heap of deadlines whose earliest sets how long
// the loop may wait. A transfer restarts its timer for nearly every packet,
// so a restart only pushes a deadline when the one the heap holds for that
// timer would come later; an earlier entry that comes due re-arms for the
// rest. The heap then holds at most about one entry per timer, however
// often timers restart, and the per-packet path allocates nothing. Used on
// the I/O thread alone.

#include <chrono>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

namespace ostrel {

class IoTimerQueue {
public:
    using Clock = std::chrono::steady_clock;

    int Add(std::function<void()> onExpiry);
    void Remove(int id);
    // Starts a full period from `now`; a running timer is restarted.
    void Start(int id, Clock::time_point now, std::chrono::microseconds period, bool repeating);
    void Stop(int id);

    // How long the loop may wait from `now` before a timer is due: whole
    // microseconds, rounded up so that it never wakes early; -1 for none.
    std::int64_t WaitUs(Clock::time_point now) const;
    // Runs the expiries due at `now`. An expiry may add, start, stop or
    // remove any timer, its own included.
    void RunDue(Clock::time_point now);

private:
    struct Timer {
        std::function<void()> onExpiry;
        Clock::time_point deadline;
        std::chrono::microseconds period{0};
        bool running = false;
        bool repeating = false;
        bool armed = false;
        Clock::time_point armedFor;
        std::uint64_t armedEntry = 0;  // which heap entry is this timer's live one
    };
    struct Entry {
        Clock::time_point due;
        std::uint64_t order;
        int id;
        bool operator>(const Entry& other) const { return due != other.due ? due > other.due : order > other.order; }
    };

    void Arm(int id, Timer& timer, Clock::time_point at);
    // The timer whose entry came due, if that entry is still its live one.
    Timer* Live(const Entry& entry);

    std::unordered_map<int, Timer> timers_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap_;
    int nextId_ = 1;
    std::uint64_t nextOrder_ = 0;
};

}  // namespace ostrel
