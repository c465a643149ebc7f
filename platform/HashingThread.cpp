/*
 * A single worker thread runs queued jobs one at a time, in the order they were posted. One mutex
 * and one condition variable guard the queue and the counts of posted and done jobs. Post returns
 * the job's sequence number, and WaitFor sleeps until done_ reaches it.
 */
#include "platform/HashingThread.h"

#include <utility>

namespace ostrel {

HashingThread& HashingThread::Instance()
{
    static HashingThread thread;
    return thread;
}

HashingThread::HashingThread()
    : thread_([this] { RunJobs(); })
{
}

HashingThread::~HashingThread()
{
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        ending_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

HashingThread::Ticket HashingThread::Post(std::function<void()> job)
{
    std::unique_lock lock(mutex_);
    // The bound on waiting jobs applies to every stream together.
    changed_.wait(lock, [this] { return waiting_.size() < MostWaiting || ending_; });
    if (ending_) {
        return posted_;  // the program is ending: nobody will read the digest
    }
    waiting_.push_back(std::move(job));
    changed_.notify_all();
    return ++posted_;
}

void HashingThread::WaitFor(Ticket ticket)
{
    std::unique_lock lock(mutex_);
    // ending_ releases waiters too, so that a wait at exit never hangs on a job that was dropped.
    changed_.wait(lock, [this, ticket] { return done_ >= ticket || ending_; });
}

void HashingThread::RunJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
            if (ending_) {
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();  // room for a waiting caller
        }
        job();
        const std::lock_guard lock(mutex_);
        ++done_;
        changed_.notify_all();
    }
}

}  // namespace ostrel
