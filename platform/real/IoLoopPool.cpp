#include "platform/real/IoLoopPool.h"

#include "platform/Digests.h"
#include "platform/real/IoLoop.h"

#include <algorithm>

namespace ostrel {

IoLoopPool& IoLoopPool::ForProcess()
{
    // Never freed, as the loops themselves; the loops are stopped at exit.
    static IoLoopPool* const pool = [] {
        // On this thread, before the loops': see LoadLibrary.
        Digests::LoadLibrary();
        return new IoLoopPool;
    }();
    struct StopAtExit {
        ~StopAtExit()
        {
            // Stopped outside the lock: a task still running on a loop
            // might ask for one.
            std::vector<IoLoop*> loops;
            {
                const std::lock_guard<std::mutex> lock(pool->mutex_);
                loops = pool->loops_;
            }
            for (IoLoop* loop : loops) {
                loop->Stop();
            }
        }
    };
    static const StopAtExit stopper;
    return *pool;
}

IoLoopPool::~IoLoopPool() = default;

IoLoop& IoLoopPool::ForNextTransfer()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> loads;
    loads.reserve(loops_.size());
    for (const IoLoop* loop : loops_) {
        loads.push_back(loop->Load());
    }
    const std::size_t chosen = Choose(loads, MostLoops);
    if (chosen == loops_.size()) {
        loops_.push_back(new IoLoop);
    }
    IoLoop& loop = *loops_[chosen];
    loop.Claim();
    return loop;
}

std::size_t IoLoopPool::Choose(const std::vector<int>& loads, std::size_t mostLoops)
{
    const auto idle = std::find(loads.begin(), loads.end(), 0);
    if (idle != loads.end()) {
        return static_cast<std::size_t>(idle - loads.begin());
    }
    if (loads.size() < mostLoops) {
        return loads.size();
    }
    return static_cast<std::size_t>(std::min_element(loads.begin(), loads.end()) - loads.begin());
}

}  // namespace ostrel
