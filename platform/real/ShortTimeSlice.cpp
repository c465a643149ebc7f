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

enum class SliceState { Untouched, Short, Default, NotOurs };

// Only the time-sharing policies have slices; an idle-class or real-time
// thread is left as its owner set it.
bool SharesTime(std::uint32_t policy)
{
    return policy == SCHED_OTHER || policy == SCHED_BATCH;
}

bool Read(SchedulingAttributes& attributes)
{
    return ::syscall(SYS_sched_getattr, ThisThread, &attributes, sizeof attributes, 0) == 0;
}

// A slice of 0 gives the thread the kernel's default slice again.
bool Write(SchedulingAttributes attributes, std::uint64_t sliceNs)
{
    // The whole set is written back, so the nice value read is kept: a
    // program started under `nice` stays there.
    attributes.size = sizeof attributes;
    attributes.flags = ResetOnForkFlag;
    attributes.runtimeNs = sliceNs;
    return ::syscall(SYS_sched_setattr, ThisThread, &attributes, 0) == 0;
}

void Apply(bool shortSlice)
{
    thread_local SliceState state = SliceState::Untouched;
    const SliceState wanted = shortSlice ? SliceState::Short : SliceState::Default;
    if (state == wanted || state == SliceState::NotOurs || (state == SliceState::Untouched && !shortSlice)) {
        return;
    }
    SchedulingAttributes attributes;
    if (!Read(attributes)) {
        state = SliceState::NotOurs;
        return;
    }
    // The kernel reports the slice in effect, chosen or default.
    if (state == SliceState::Untouched &&
        (!SharesTime(attributes.policy) ||
         (attributes.runtimeNs != 0 && attributes.runtimeNs <= ShortTimeSlice::SliceNs))) {
        state = SliceState::NotOurs;  // not ours to change, or short already
        return;
    }
    state = Write(attributes, shortSlice ? ShortTimeSlice::SliceNs : 0) ? wanted : SliceState::NotOurs;
}

#else

void Apply(bool) { }

#endif

}  // namespace

void ShortTimeSlice::ForThisThread(bool shortSlice)
{
    Apply(shortSlice);
}

}  // namespace ostrel
