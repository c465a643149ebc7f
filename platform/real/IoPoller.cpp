/*
 * Chooses the poller, epoll on Linux when it can be made, else poll(), and turns microsecond
 * limits into whole milliseconds.
 */
#include "platform/real/IoPoller.h"

#include "platform/Backend.h"
#include "platform/real/PollPoller.h"
#ifdef __linux__
#include "platform/real/EpollPoller.h"
#endif

namespace ostrel {

std::unique_ptr<IoPoller> IoPoller::Make()
{
#ifdef __linux__
    if (auto epoll = EpollPoller::Make()) {
        return epoll;
    }
#endif
    return std::make_unique<PollPoller>();
}

int IoPoller::WholeMs(std::int64_t timeoutUs)
{
    // Negative means no limit: -1.
    if (timeoutUs < 0) {
        return -1;
    }
    return Backend::WholeMsRoundedUp(timeoutUs);
}

}  // namespace ostrel
