#pragma once
// A Timer's driver on the I/O thread: one timer of the loop's IoTimerQueue.

#include "platform/Backend.h"

namespace ostrel {

class IoLoop;

class IoTimerDriver final : public TimerDriver {
public:
    IoTimerDriver(IoLoop& loop, std::function<void()> onExpiry);
    ~IoTimerDriver() override;

    void Start(int periodMs, bool repeating) override;
    void StartOnceUs(std::int64_t delayUs) override;
    void Stop() override;

private:
    IoLoop& loop_;
    int id_;
};

}  // namespace ostrel
