#include "platform/real/ShortTimeSlice.h"

#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace ostrel {

namespace {

#if defined(__linux__) && defined(SYS_sched_getattr) && defined(SYS_sched_setattr)

// The kernel's struct sched_attr (which the C library may not declare).
struct SchedulingAttributes {
    std::uint32_t size = sizeof(SchedulingAttributes);
    std::uint32_t policy = 0;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtimeNs = 0;  // for the time-sharing policies: the slice
    std::uint64_t deadlineNs = 0;
    std::uint64_t periodNs = 0;
    std::uint32_t utilizationMin = 0;
    std::uint32_t utilizationMax = 0;
};

// Threads and processes this thread starts begin with the default slice:
// the request is for this thread's own work.
constexpr std::uint64_t ResetOnForkFlag = 0x01;
constexpr int ThisThread = 0;

// Only the time-sharing policies have slices; an idle-class or real-time
// thread is left as its owner set it.
bool SharesTime(std::uint32_t policy)
{
    return policy == SCHED_OTHER || policy == SCHED_BATCH;
}

void Request()
{
    SchedulingAttributes attributes;
    if (::syscall(SYS_sched_getattr, ThisThread, &attributes, sizeof attributes, 0) != 0) {
        return;
    }
    // The kernel reports the slice in effect, chosen or default.
    if (!SharesTime(attributes.policy) ||
        (attributes.runtimeNs != 0 && attributes.runtimeNs <= ShortTimeSlice::SliceNs)) {
        return;  // not ours to change, or short already
    }
    // The whole set is written back, so the nice value read is kept: a
    // program started under `nice` stays there.
    attributes.size = sizeof attributes;
    attributes.flags = ResetOnForkFlag;
    attributes.runtimeNs = ShortTimeSlice::SliceNs;
    ::syscall(SYS_sched_setattr, ThisThread, &attributes, 0);
}

#else

void Request() { }

#endif

}  // namespace

void ShortTimeSlice::RequestForThisThread()
{
    thread_local bool asked = false;
    if (!asked) {
        asked = true;
        Request();
    }
}

}  // namespace ostrel
