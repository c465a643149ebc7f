#include "platform/real/IoLoop.h"

#include "platform/Backend.h"
#include "platform/real/IoBackend.h"

#include <algorithm>

namespace ostrel {

namespace {

// Rounds of tasks the loop posts to itself run in one batch; more wait for
// the next, so that such tasks cannot starve the sockets.
constexpr int OwnPostRounds = 8;

// The process's loops that carry sockets, for AnswerLook.
std::atomic<int> busyLoops{0};

}  // namespace

IoLoop::IoLoop()
    : backend_(std::make_unique<IoBackend>(*this))
    , poller_(IoPoller::Make())
    , look_(AnswerLook::MostBusyLoops())
{
    poller_->Add(wakeUp_.Fd());
    // The thread waits for this lock before it runs anything, so that it
    // sees its own id set.
    const std::lock_guard<std::mutex> lock(mutex_);
    thread_ = std::thread([this] { Run(); });
    threadId_ = thread_.get_id();
}

IoLoop::~IoLoop()
{
    Stop();
    readers_.clear();
    CountReaders();
}

void IoLoop::Post(std::function<void()> task)
{
    if (OnLoopThread()) {
        ownPosts_.push_back(std::move(task));
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return;  // the task goes here, on the caller's thread
        }
        posted_.push_back(std::move(task));
        if (posted_.size() > 1) {
            return;  // already rung
        }
    }
    wakeUp_.Ring();
}

void IoLoop::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (OnLoopThread()) {
        return;  // the loop ends after this batch
    }
    wakeUp_.Ring();
    if (thread_.joinable()) {
        thread_.join();
    }
}

int IoLoop::Watch(std::function<void()> watcher)
{
    const int id = nextWatcher_++;
    watchers_.emplace_back(id, std::move(watcher));
    return id;
}

void IoLoop::Unwatch(int id)
{
    // Only marked: the watcher may be the one running (RunWatchers).
    for (auto& [watcherId, watcher] : watchers_) {
        if (watcherId == id) {
            watcherId = RemovedWatcher;
            watchersChanged_ = true;
        }
    }
}

void IoLoop::AddReader(int fd, std::function<void()> onReadable)
{
    readers_[fd] = std::move(onReadable);
    poller_->Add(fd);
    CountReaders();
}

void IoLoop::PauseReader(int fd, bool paused)
{
    poller_->Pause(fd, paused);
}

void IoLoop::RemoveReader(int fd)
{
    poller_->Remove(fd);
    readers_.erase(fd);
    CountReaders();
}

void IoLoop::CountReaders()
{
    const int before = readerCount_.exchange(static_cast<int>(readers_.size()), std::memory_order_relaxed);
    if (before == 0 && !readers_.empty()) {
        busyLoops.fetch_add(1, std::memory_order_relaxed);
    } else if (before != 0 && readers_.empty()) {
        busyLoops.fetch_sub(1, std::memory_order_relaxed);
    }
}

void IoLoop::Run()
{
    {
        const std::lock_guard<std::mutex> started(mutex_);
    }
    Backend::InstallForThisThread(backend_.get());
    std::vector<int> ready;
    int socketsWithDatagrams = 0;
    for (;;) {
        std::int64_t timeoutUs = ownPosts_.empty() ? timers_.WaitUs(IoTimerQueue::Clock::now()) : 0;
        ready.clear();
        if (timeoutUs != 0 && look_.ShouldLook(socketsWithDatagrams, busyLoops.load(std::memory_order_relaxed))) {
            LookBeforeSleeping(timeoutUs, ready);
            timeoutUs = timers_.WaitUs(IoTimerQueue::Clock::now());  // the look took some of it
        }
        if (ready.empty()) {
            poller_->Wait(timeoutUs, ready);
            wakeUps_.fetch_add(1, std::memory_order_relaxed);
        }
        socketsWithDatagrams = RunBatch(ready);
        const bool goOn = RunPosted();
        RunWatchers();
        if (!goOn) {
            break;
        }
    }
    ReleaseAll();
}

void IoLoop::LookBeforeSleeping(std::int64_t timeoutUs, std::vector<int>& ready)
{
    // A timer due sooner ends the look; a look cut short tells nothing of
    // whether looking pays.
    const bool cutShort = timeoutUs > 0 && std::chrono::microseconds(timeoutUs) < AnswerLook::LookLimit;
    const auto until =
        std::chrono::steady_clock::now() + (cutShort ? std::chrono::microseconds(timeoutUs) : AnswerLook::LookLimit);
    do {
        poller_->Wait(0, ready);
    } while (ready.empty() && std::chrono::steady_clock::now() < until);
    if (ready.empty()) {
        if (!cutShort) {
            look_.Missed();
        }
    } else {
        look_.Found();
    }
}

int IoLoop::RunBatch(std::vector<int>& ready)
{
    int sockets = 0;
    for (const int fd : ready) {
        if (fd == wakeUp_.Fd()) {
            wakeUp_.Drain();
            continue;
        }
        // An earlier handler may have removed this reader; the handler may
        // remove itself: it runs from a copy.
        const auto found = readers_.find(fd);
        if (found != readers_.end()) {
            ++sockets;
            const std::function<void()> onReadable = found->second;
            onReadable();
        }
    }
    timers_.RunDue(IoTimerQueue::Clock::now());
    return sockets;
}

bool IoLoop::RunPosted()
{
    std::vector<std::function<void()>> tasks;
    bool stopping = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(posted_);
        stopping = stopping_;
    }
    for (auto& task : tasks) {
        task();
    }
    for (int round = 0; round < OwnPostRounds && !ownPosts_.empty(); ++round) {
        std::vector<std::function<void()>> own;
        own.swap(ownPosts_);
        for (auto& task : own) {
            task();
        }
    }
    return !stopping;
}

void IoLoop::RunWatchers()
{
    // A watcher may add or remove watchers, itself included. Each runs
    // where it is kept, without a copy, which would cost an allocation a
    // batch: the deque keeps it in place while others are added, and one
    // removed is only let go of after the round. Those added run from the
    // next batch on.
    const std::size_t count = watchers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (watchers_[i].first != RemovedWatcher) {
            watchers_[i].second();
        }
    }
    if (watchersChanged_) {
        std::erase_if(watchers_, [](const auto& entry) { return entry.first == RemovedWatcher; });
        watchersChanged_ = false;
    }
}

void IoLoop::ReleaseAll()
{
    // What the watchers and the unrun tasks hold (transfers let go of) is
    // released here, on the thread it was made on.
    watchers_.clear();
    ownPosts_.clear();
    std::vector<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(posted_);
    }
}

}  // namespace ostrel
