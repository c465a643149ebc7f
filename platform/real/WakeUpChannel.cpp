#include "platform/real/WakeUpChannel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/eventfd.h>
#endif

namespace ostrel {

namespace {

// Without a way to wake the I/O thread nothing could reach a transfer: a
// fault of the system the program cannot work around.
[[noreturn]] void CannotWake()
{
    std::fputs("ostrel: cannot make the I/O thread's wake-up channel\n", stderr);
    std::abort();
}

}  // namespace

WakeUpChannel::WakeUpChannel()
{
#ifdef __linux__
    readFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    writeFd_ = readFd_;
#else
    int ends[2];
    if (::pipe(ends) == 0) {
        readFd_ = ends[0];
        writeFd_ = ends[1];
        for (const int fd : ends) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
#endif
    if (readFd_ < 0) {
        CannotWake();
    }
}

WakeUpChannel::~WakeUpChannel()
{
    ::close(readFd_);
    if (writeFd_ != readFd_) {
        ::close(writeFd_);
    }
}

void WakeUpChannel::Ring()
{
    const std::uint64_t one = 1;
    // A full channel is already rung: nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(writeFd_, &one, sizeof one);
}

void WakeUpChannel::Drain()
{
    std::uint64_t rung[16];
    while (::read(readFd_, rung, sizeof rung) > 0) { }
}

}  // namespace ostrel
