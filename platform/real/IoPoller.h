#pragma once
// What the I/O thread waits on: a set of descriptors to read from, and a
// time limit. Epoll on Linux; plain poll() elsewhere (a kqueue one could
// take its place on macOS). Used on the I/O thread alone.

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {

class IoPoller {
public:
    virtual ~IoPoller() = default;
    // The best poller this system has.
    static std::unique_ptr<IoPoller> Make();

    // Watches `fd` for datagrams to read; false when the system refuses.
    virtual bool Add(int fd) = 0;
    // A paused descriptor is not reported until resumed.
    virtual void Pause(int fd, bool paused) = 0;
    virtual void Remove(int fd) = 0;
    // Waits until a watched descriptor can be read or `timeoutUs` has
    // passed (-1: no limit), and puts those that can in `ready`. A poller
    // whose system waits in whole milliseconds rounds up, never waking
    // early.
    virtual void Wait(std::int64_t timeoutUs, std::vector<int>& ready) = 0;
    // A limit in whole milliseconds, rounded up, for such systems.
    static int WholeMs(std::int64_t timeoutUs);
};

}  // namespace ostrel
