#pragma once
// How another thread wakes the I/O thread from its wait: an eventfd on
// Linux, a pipe elsewhere. Rung any number of times, it reads as one
// wake-up until drained.

namespace ostrel {

class WakeUpChannel {
public:
    WakeUpChannel();
    ~WakeUpChannel();
    WakeUpChannel(const WakeUpChannel&) = delete;
    WakeUpChannel& operator=(const WakeUpChannel&) = delete;

    // The descriptor the poller watches.
    int Fd() const { return readFd_; }
    // Any thread.
    void Ring();
    // The I/O thread, once woken.
    void Drain();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace ostrel
