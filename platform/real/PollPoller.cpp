/*
 * Keeps one pollfd per Add in a vector that poll() scans whole; Pause and Remove act on every
 * entry with that descriptor.
 */
#include "platform/real/PollPoller.h"

#include <algorithm>

namespace ostrel {

bool PollPoller::Add(int fd)
{
    // Duplicates are not checked, and Add never fails.
    watched_.push_back(pollfd{fd, POLLIN, 0});
    return true;
}

void PollPoller::Pause(int fd, bool paused)
{
    for (pollfd& entry : watched_) {
        if (entry.fd == fd) {
            entry.events = paused ? 0 : POLLIN;
        }
    }
}

void PollPoller::Remove(int fd)
{
    std::erase_if(watched_, [fd](const pollfd& entry) { return entry.fd == fd; });
}

void PollPoller::Wait(std::int64_t timeoutUs, std::vector<int>& ready)
{
    // A timeout or a failed poll leaves `ready` as it was.
    if (::poll(watched_.data(), watched_.size(), WholeMs(timeoutUs)) <= 0) {
        return;
    }
    for (const pollfd& entry : watched_) {
        // An error or a hang-up is reported too: the read then says what.
        if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            ready.push_back(entry.fd);
        }
    }
}

}  // namespace ostrel
