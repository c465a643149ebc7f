#pragma once
// IoPoller over Linux's epoll: the cost of a wait does not grow with the
// number of sockets watched (a server's, or twenty transfers').

#include "platform/real/IoPoller.h"

#include <array>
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
    void Wait(int timeoutMs, std::vector<int>& ready) override;

private:
    explicit EpollPoller(int epollFd);

    static constexpr int MostEventsPerWait = 64;
    int epollFd_;
    std::array<epoll_event, MostEventsPerWait> events_{};
};

}  // namespace ostrel
