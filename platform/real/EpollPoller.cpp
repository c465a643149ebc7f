/*
 * Wraps an epoll instance: sockets are added with read interest and paused by dropping that
 * interest without removing them. Wait appends the descriptors that became readable to the
 * caller's vector, at most 64 per call. Timeouts with a fraction of a millisecond go to
 * epoll_pwait2 until the kernel reports it missing. All other timeouts, and every timeout after
 * that, go to epoll_wait in whole milliseconds.
 */
#include "platform/real/EpollPoller.h"

#include "platform/Backend.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>
#include <unistd.h>

namespace ostrel {

namespace {

epoll_event Interest(int fd, bool reading)
{
    epoll_event event{};
    event.events = reading ? static_cast<std::uint32_t>(EPOLLIN) : 0U;
    event.data.fd = fd;
    return event;
}

}  // namespace

std::unique_ptr<EpollPoller> EpollPoller::Make()
{
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<EpollPoller>(new EpollPoller(fd));
}

EpollPoller::EpollPoller(int epollFd)
    : epollFd_(epollFd)
{
}

EpollPoller::~EpollPoller()
{
    ::close(epollFd_);
}

bool EpollPoller::Add(int fd)
{
    epoll_event event = Interest(fd, true);
    return ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) == 0;
}

void EpollPoller::Pause(int fd, bool paused)
{
    epoll_event event = Interest(fd, !paused);
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &event);
}

void EpollPoller::Remove(int fd)
{
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
}

void EpollPoller::Wait(std::int64_t timeoutUs, std::vector<int>& ready)
{
    // Zero, negative and whole-millisecond timeouts lose nothing when they go to epoll_wait.
    const bool wholeMs = timeoutUs <= 0 || timeoutUs % Backend::MicrosecondsPerMs == 0;
    std::optional<int> count;
    if (!wholeMs && precise_) {
        count = WaitPrecisely(timeoutUs);
    }
    if (!count) {
        count = ::epoll_wait(epollFd_, events_.data(), MostEventsPerWait, WholeMs(timeoutUs));
    }
    // A failed wait gives -1, so the loop adds nothing to ready.
    for (int i = 0; i < *count; ++i) {
        ready.push_back(events_[static_cast<std::size_t>(i)].data.fd);
    }
}

std::optional<int> EpollPoller::WaitPrecisely(std::int64_t timeoutUs)
{
    constexpr std::int64_t MicrosecondsPerSecond = 1000000;
    constexpr std::int64_t NanosecondsPerUs = 1000;
    // For example, 1500 µs becomes 0 s and 1'500'000 ns.
    const timespec limit{static_cast<time_t>(timeoutUs / MicrosecondsPerSecond),
                         static_cast<long>(timeoutUs % MicrosecondsPerSecond * NanosecondsPerUs)};
    const int count = ::epoll_pwait2(epollFd_, events_.data(), MostEventsPerWait, &limit, nullptr);
    // Only ENOSYS turns precise waits off; other errors, such as EINTR, come back as a count of
    // -1.
    if (count < 0 && errno == ENOSYS) {
        precise_ = false;
        return std::nullopt;
    }
    return count;
}

}  // namespace ostrel
