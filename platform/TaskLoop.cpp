#include "platform/TaskLoop.h"

#include <future>
#include <memory>

namespace ostrel {

namespace {

// Told when the task has run, or when a stopped loop dropped it: whichever
// way the last copy of the posted task goes.
struct RanOrDropped {
    std::promise<void> done;
    ~RanOrDropped() { done.set_value(); }
};

}  // namespace

void TaskLoop::Call(const std::function<void()>& task)
{
    if (OnLoopThread()) {
        task();
        return;
    }
    auto signal = std::make_shared<RanOrDropped>();
    std::future<void> finished = signal->done.get_future();
    Post([&task, signal] { task(); });
    signal.reset();
    finished.wait();
}

}  // namespace ostrel
