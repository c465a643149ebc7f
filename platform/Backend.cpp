/*
 * Holds the process-wide and per-thread backend pointers, and the default bodies that driver and
 * backend subclasses may override. Current prefers the calling thread's backend, falls back to the
 * one installed for all, and aborts when neither is set.
 */
#include "platform/Backend.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace ostrel {

namespace {

Backend* installed = nullptr;
thread_local Backend* installedForThread = nullptr;

}  // namespace

Backend& Backend::Current()
{
    // A thread's own backend is checked first, so a thread that installed one never sees the
    // process-wide backend.
    if (installedForThread != nullptr) {
        return *installedForThread;
    }
    if (installed == nullptr) {
        // A program that makes timers or sockets installs its backend where
        // it starts; reaching here is a fault of the program, not of input.
        std::fputs("ostrel: no platform backend is installed\n", stderr);
        std::abort();
    }
    return *installed;
}

void TimerDriver::StartOnceUs(std::int64_t delayUs)
{
    // Rounds up to whole milliseconds: 1500 us starts a 2 ms timer, and a negative delay a 0 ms
    // one.
    Start(Backend::WholeMsRoundedUp(delayUs), false);
}

int SocketDriver::BindAt(const std::string& localAddress, int port)
{
    if (localAddress == UnspecifiedIPv4 || localAddress == UnspecifiedIPv6) {
        return Bind(port, localAddress);
    }
    // Any specific address is refused without binding a socket, as if the address were not on this
    // computer.
    return EADDRNOTAVAIL;
}

void SocketDriver::SendBatch(const std::vector<Datagram>& datagrams)
{
    for (const Datagram& datagram : datagrams) {
        Send(datagram);
    }
}

int SocketDriver::Adopt(int fd)
{
    ::close(fd);
    return EOPNOTSUPP;
}

std::optional<std::string> Backend::LookupIPAddressLater(const std::string& host,
                                                         std::function<void(std::string)> /*done*/)
{
    return LookupIPAddress(host);
}

std::int64_t Backend::NowUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Backend* Backend::Install(Backend* backend)
{
    // Returns the previous backend so the caller can put it back when its own goes away.
    return std::exchange(installed, backend);
}

Backend* Backend::InstallForThisThread(Backend* backend)
{
    return std::exchange(installedForThread, backend);
}

}  // namespace ostrel
