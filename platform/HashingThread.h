#pragma once
// The one thread that hashes the long streams of every transfer in the
// process. A server may run hundreds of transfers at once: with a thread
// and a queue of its own for each, their memory grew with their number;
// here each keeps one small chunk, and the chunks waiting are bounded for
// the whole process. One thread keeps every stream's chunks in their order
// and is fast enough: both digests together run at several hundred MB/s on
// one core, more than the transfers feeding it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class HashingThread {
public:
    // The most jobs that wait at once, for every stream together: a caller
    // that outruns the thread waits, so memory stays flat whatever the
    // number of streams and their sizes.
    static constexpr std::size_t MostWaiting = 16;

    using Ticket = std::uint64_t;

    // Started with the first job; it then waits for work without waking,
    // and stops as the program ends.
    static HashingThread& Instance();

    HashingThread();
    // Drops what is still waiting and stops the thread.
    ~HashingThread();
    HashingThread(const HashingThread&) = delete;
    HashingThread& operator=(const HashingThread&) = delete;

    // Queues `job` after every job posted before it, waiting first while
    // MostWaiting wait. Its ticket says when it has run.
    Ticket Post(std::function<void()> job);
    // Waits until the job of `ticket`, and so every job before it, has run.
    void WaitFor(Ticket ticket);

private:
    void RunJobs();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    Ticket posted_ = 0;
    Ticket done_ = 0;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace ostrel
