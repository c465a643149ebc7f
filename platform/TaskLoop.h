#pragma once
// The loop that runs a set of objects' events (their timers' expiries, their
// sockets' datagrams), as seen from any thread: work handed to it runs on
// that loop, in the order it was handed. Objects made inside such work keep
// the loop's backend, so a transfer made there lives there. The real
// backend's transfers run on an I/O thread of their own; the simulation is
// its own loop, single-threaded and deterministic.

#include <functional>

namespace ostrel {

class TaskLoop {
public:
    virtual ~TaskLoop() = default;
    // Any thread: runs `task` on the loop, after every task posted before it.
    virtual void Post(std::function<void()> task) = 0;
    // On the loop only: `watcher` runs after each batch of events (a wake-up
    // of the loop and all it handled), until Unwatch; that is where what the
    // loop's objects show is copied out for other threads. Returns its id.
    virtual int Watch(std::function<void()> watcher) = 0;
    virtual void Unwatch(int id) = 0;
    // Whether the caller runs on the loop (in the simulation, always).
    virtual bool OnLoopThread() const = 0;
    // Runs `task` on the loop and returns once it has run (at once when the
    // caller is on the loop); returns too if the loop has stopped and drops
    // it. For those who must see its effect before they go on, as a server
    // that is told to stop; never from a thread the loop waits for.
    void Call(const std::function<void()>& task);
    // Any thread, once for each Backend::TransferLoop that gave this loop:
    // what it was given for has its socket now, or will have none. Until
    // then the loop counts it as a transfer on its way when the loop for
    // the next one is chosen.
    virtual void SettleClaim() { }
};

}  // namespace ostrel
