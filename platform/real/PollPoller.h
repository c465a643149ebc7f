#pragma once
// IoPoller over plain poll(): portable, and enough for the handful of
// sockets a desktop program has; the fallback where epoll is missing.

#include "platform/real/IoPoller.h"

#include <poll.h>
#include <vector>

namespace ostrel {

class PollPoller final : public IoPoller {
public:
    bool Add(int fd) override;
    void Pause(int fd, bool paused) override;
    void Remove(int fd) override;
    void Wait(std::int64_t timeoutUs, std::vector<int>& ready) override;

private:
    std::vector<pollfd> watched_;
};

}  // namespace ostrel
