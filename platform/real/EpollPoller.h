#pragma once
// IoPoller over Linux's epoll: the cost of a wait does not grow with the
// number of sockets watched (a server's, or twenty transfers').

#include "platform/real/IoPoller.h"

#include <array>
#include <optional>
#include <sys/epoll.h>

namespace ostrel {

class EpollPoller final : public IoPoller {
public:
    // Null when the system gives no epoll instance.
    static std::unique_ptr<EpollPoller> Make();
    ~EpollPoller() override;

    bool Add(int fd) override;
    void Pause(int fd, bool paused) override;
    void Remove(int fd) override;
    void Wait(std::int64_t timeoutUs, std::vector<int>& ready) override;

private:
    explicit EpollPoller(int epollFd);

    // epoll_pwait2 (Linux 5.11) waits to the microsecond; nothing when the
    // system has none, and waits are whole milliseconds from then on.
    std::optional<int> WaitPrecisely(std::int64_t timeoutUs);

    static constexpr int MostEventsPerWait = 64;
    int epollFd_;
    bool precise_ = true;  // until the system says it has no epoll_pwait2
    std::array<epoll_event, MostEventsPerWait> events_{};
};

}  // namespace ostrel
