#pragma once
// The I/O thread: a loop of its own, with no Qt event loop in it, that
// waits on the sockets of the transfers made on it (IoPoller), runs their
// timers (IoTimerQueue) and the tasks other threads post to it (woken
// through a WakeUpChannel). Each wake-up is one batch: the datagrams that
// arrived, the timers due, the tasks posted; then the watchers run, which
// copy out what the loop's objects show. With nothing running it sleeps
// without a timeout: no wake-ups at all.
//
// Objects made on the thread (inside a posted task) get the loop's backend
// (IoBackend): the engine runs here unchanged, not knowing which thread it
// is on.

#include "platform/TaskLoop.h"
#include "platform/real/AnswerLook.h"
#include "platform/real/IoPoller.h"
#include "platform/real/IoTimerQueue.h"
#include "platform/real/WakeUpChannel.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel {

class Backend;

class IoLoop final : public TaskLoop {
public:
    // A loop of its own, with its thread. The process's loops are kept by
    // IoLoopPool; the tests make their own.
    IoLoop();
    // Stops the thread: tasks already posted run first.
    ~IoLoop() override;
    IoLoop(const IoLoop&) = delete;
    IoLoop& operator=(const IoLoop&) = delete;

    void Post(std::function<void()> task) override;
    int Watch(std::function<void()> watcher) override;
    void Unwatch(int id) override;
    // Stops the thread once the tasks posted so far have run; later ones
    // are dropped. Waits for it unless called on it.
    void Stop();
    bool OnLoopThread() const override { return std::this_thread::get_id() == threadId_; }

    // How busy the loop is, from any thread, for the choice of a loop for a
    // new transfer: its sockets, and the transfers it was given that have
    // no socket yet (Claim, until SettleClaim). Such a transfer may open its
    // socket several batches after it was made, or after a name lookup: in
    // between, the loop must not look idle.
    int Load() const { return readerCount_.load(std::memory_order_relaxed) + claims_.load(std::memory_order_relaxed); }
    void Claim() { claims_.fetch_add(1, std::memory_order_relaxed); }
    void SettleClaim() override { claims_.fetch_sub(1, std::memory_order_relaxed); }

    // --- on the loop's thread: for its drivers ---
    Backend& LoopBackend() { return *backend_; }
    // `onReadable` runs while `fd` has something to read (unless paused).
    void AddReader(int fd, std::function<void()> onReadable);
    void PauseReader(int fd, bool paused);
    void RemoveReader(int fd);
    IoTimerQueue& Timers() { return timers_; }
    // How many times the thread came out of a wait: what an idle program
    // should not do.
    std::uint64_t WakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

private:
    void Run();
    // Handles a wake-up's ready descriptors and due timers; how many
    // sockets had datagrams.
    int RunBatch(std::vector<int>& ready);
    // Looks for ready descriptors without sleeping, for at most
    // AnswerLook::LookLimit or until a timer is due (`timeoutUs`).
    void LookBeforeSleeping(std::int64_t timeoutUs, std::vector<int>& ready);
    bool RunPosted();
    // Publishes the number of readers, for Load and AnswerLook.
    void CountReaders();
    void RunWatchers();
    void ReleaseAll();

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<IoPoller> poller_;
    WakeUpChannel wakeUp_;
    IoTimerQueue timers_;
    AnswerLook look_;
    std::unordered_map<int, std::function<void()>> readers_;
    static constexpr int RemovedWatcher = 0;  // ids start at 1
    std::deque<std::pair<int, std::function<void()>>> watchers_;
    int nextWatcher_ = 1;
    bool watchersChanged_ = false;
    std::vector<std::function<void()>> ownPosts_;  // posted from the loop itself

    std::mutex mutex_;  // guards posted_ and stopping_
    std::vector<std::function<void()>> posted_;
    bool stopping_ = false;

    std::atomic<std::uint64_t> wakeUps_{0};
    std::atomic<int> readerCount_{0};
    std::atomic<int> claims_{0};
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace ostrel
