// The I/O thread's loop on its own: posted tasks (order, the thread they run
// on, the backend objects made there get), its timers, and its sockets'
// batches in and out on loopback. Each test makes a loop of its own and lets
// go of what it made on it before the loop goes. Traffic never leaves
// 127.0.0.1.

#include "platform/real/IoLoop.h"
#include "platform/Timer.h"
#include "platform/UDPSocket.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel {
namespace {

// Generous: only a failing test waits this long.
constexpr auto Patience = std::chrono::seconds(60);
// A numeric address, so no name lookup is involved.
constexpr const char* Loopback = "127.0.0.1";

// Waits, on the test's thread, until `done` holds on the loop's.
bool WaitOn(IoLoop& loop, const std::function<bool()>& done)
{
    // Each poll runs `done` on the loop's thread through Call and returns after it has run, so the
    // test's thread never reads the loop's state directly, and the local `met` outlives its use.
    return testsupport::WaitUntil(
        [&] {
            bool met = false;
            loop.Call([&] { met = done(); });
            return met;
        },
        Patience);
}

// It counts each data notice and, unless leaveUnread is set, reads one datagram per notice; its
// fields are read and written only from tasks on the loop.
class RecordingSocket final : public UDPSocket {
public:
    std::vector<std::string> received;
    int announced = 0;
    bool leaveUnread = false;

protected:
    void Event_DataAvailable() override
    {
        ++announced;
        if (!leaveUnread) {
            received.push_back(Read().Data);
        }
    }
};

// Always called from a task on the loop, so the socket gets that loop's backend. The check is
// non-fatal, so a failed bind still returns the socket.
std::unique_ptr<RecordingSocket> BoundSocket()
{
    auto socket = std::make_unique<RecordingSocket>();
    socket->SetLocalAddress(Loopback);
    socket->Connect();
    EXPECT_EQ(socket->LastErrorCode(), 0);
    return socket;
}

TEST(IoLoopTest, PostedTasksRunInOrderOnTheLoopWhereObjectsGetItsBackend)
{
    IoLoop loop;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    constexpr int Tasks = 200;
    for (int i = 0; i < Tasks; ++i) {
        // i is captured by value, because it changes before the task runs; the vectors are
        // captured by reference.
        loop.Post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    Backend* backendThere = nullptr;
    TaskLoop* loopThere = nullptr;
    loop.Call([&] {
        backendThere = &Backend::Current();
        loopThere = &Backend::Current().TransferLoop();
        loopThere->SettleClaim();
    });
    ASSERT_EQ(order.size(), static_cast<std::size_t>(Tasks)) << "Call returns after what was posted before it";
    for (int i = 0; i < Tasks; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
        // No task ran on the test's thread.
        EXPECT_NE(threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
    }
    EXPECT_EQ(backendThere, &loop.LoopBackend());
    EXPECT_EQ(loopThere, &loop) << "a transfer made there stays there";
}

TEST(IoLoopTest, ATaskPostedAfterStopIsDroppedAndCallStillReturns)
{
    IoLoop loop;
    // After Stop, Post drops its task and Call returns without running it; if Call waited for the
    // task, this test would hang.
    loop.Stop();
    bool ran = false;
    loop.Post([&] { ran = true; });
    loop.Call([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(IoLoopTest, TimersExpireByDeadlineToTheMicrosecondAndARestartOrStopCounts)
{
    IoLoop loop;
    std::vector<std::string> expired;
    std::vector<std::unique_ptr<Timer>> timers;
    // The timers are made on the loop, so they belong to its backend; the vector is touched only
    // there.
    loop.Call([&] {
        const auto add = [&](const std::string& name, int periodMs, int mode) {
            auto timer = std::make_unique<Timer>();
            timer->SetPeriod(periodMs);
            // name is copied into the action because the parameter is gone by the time the timer
            // expires.
            timer->Action = [&expired, name] { expired.push_back(name); };
            timer->SetMode(mode);
            timers.push_back(std::move(timer));
        };
        add("30 ms", 30, Timer::ModeSingle);
        add("10 ms", 10, Timer::ModeSingle);
        add("restarted", 5, Timer::ModeSingle);
        add("stopped", 5, Timer::ModeSingle);
        add("repeating", 15, Timer::ModeMultiple);
        // Started later, due sooner: a millisecond timer would expire
        // with the one before it, after it.
        add("1 ms", 1, Timer::ModeSingle);
        // Started off with period 0, then armed once for 300 µs, which must expire before the 1 ms
        // timer started just before it.
        add("300 us", 0, Timer::ModeOff);
        timers.back()->StartOnceUs(300);
        // Restarted with a longer period before its first deadline: it
        // expires once, after the others (an early heap entry re-arms).
        timers[2]->SetPeriod(60);
        timers[2]->SetMode(Timer::ModeSingle);
        // Stopped before its 5 ms deadline, so it must never appear.
        timers[3]->SetMode(Timer::ModeOff);
    });
    ASSERT_TRUE(WaitOn(loop, [&] { return std::count(expired.begin(), expired.end(), "restarted") == 1; }));
    loop.Call([&] {
        // The repeating timer is due at 15, 30 and 45 ms before the 60 ms one, so it has fired at
        // least twice by now; stopping it before the clear leaves no expiry outstanding.
        timers[4]->SetMode(Timer::ModeOff);
        const auto first = [&](const std::string& name) { return std::find(expired.begin(), expired.end(), name); };
        EXPECT_LT(first("10 ms"), first("30 ms"));
        EXPECT_LT(first("30 ms"), first("restarted"));
        EXPECT_EQ(first("stopped"), expired.end());
        EXPECT_GE(std::count(expired.begin(), expired.end(), "repeating"), 2);
        EXPECT_EQ(std::count(expired.begin(), expired.end(), "10 ms"), 1);
        EXPECT_LT(first("300 us"), first("1 ms"));
        EXPECT_EQ(std::count(expired.begin(), expired.end(), "300 us"), 1);
        // The timers are destroyed on the loop, before the loop itself goes.
        timers.clear();
    });
}

TEST(IoLoopTest, ItsLoadCountsItsSocketsAndTheTransfersGivenItUntilTheirClaimsAreSettled)
{
    IoLoop loop;
    EXPECT_EQ(loop.Load(), 0);
    // Each claim counts a transfer given to the loop before anything of it exists there.
    loop.Claim();
    loop.Claim();
    EXPECT_EQ(loop.Load(), 2) << "given two transfers, not yet made";
    std::unique_ptr<RecordingSocket> first;
    std::unique_ptr<RecordingSocket> second;
    loop.Post([&] { first = BoundSocket(); });
    loop.Call([&] { second = BoundSocket(); });
    // 2 claims + 2 sockets = 4.
    EXPECT_EQ(loop.Load(), 4) << "the tasks ran, the claims are not settled yet";
    loop.SettleClaim();
    loop.SettleClaim();
    EXPECT_EQ(loop.Load(), 2) << "the sockets counted";
    // Destroying a socket on the loop takes it off the load at once.
    loop.Call([&] { first.reset(); });
    EXPECT_EQ(loop.Load(), 1);
    loop.Call([&] { second.reset(); });
    EXPECT_EQ(loop.Load(), 0);
}

TEST(IoLoopTest, ABatchGoesOutAndComesInWholeAndInOrderOnLoopback)
{
    IoLoop loop;
    std::unique_ptr<RecordingSocket> sender;
    std::unique_ptr<RecordingSocket> receiver;
    constexpr int Count = 150;  // more than one system call's batch either way
    std::vector<std::string> sent;
    loop.Call([&] {
        sender = BoundSocket();
        receiver = BoundSocket();
        std::vector<Datagram> batch;
        for (int i = 0; i < Count; ++i) {
            // Each datagram is "datagram i" followed by i x's, so every one differs in text and
            // length; a dropped, cut or reordered datagram would fail the comparison below.
            sent.push_back("datagram " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'x'));
            batch.push_back(Datagram{Loopback, receiver->Port(), sent.back()});
        }
        sender->WriteBatch(batch);
    });
    ASSERT_TRUE(WaitOn(loop, [&] { return receiver->received.size() == sent.size(); }));
    loop.Call([&] {
        EXPECT_EQ(receiver->received, sent);
        // One notice per datagram, and each notice read exactly one.
        EXPECT_EQ(receiver->announced, Count) << "each announced once";
        // The sockets are destroyed on the loop before the loop goes.
        sender.reset();
        receiver.reset();
    });
}

TEST(IoLoopTest, ADatagramLeftUnreadWaitsAndTheRestFollowOnceItIsRead)
{
    IoLoop loop;
    std::unique_ptr<RecordingSocket> sender;
    std::unique_ptr<RecordingSocket> receiver;
    loop.Call([&] {
        sender = BoundSocket();
        receiver = BoundSocket();
        // It is set in the same task that sends, so the very first notice already leaves its
        // datagram unread.
        receiver->leaveUnread = true;
        sender->WriteBatch({Datagram{Loopback, receiver->Port(), "one"}, Datagram{Loopback, receiver->Port(), "two"},
                            Datagram{Loopback, receiver->Port(), "three"}});
    });
    ASSERT_TRUE(WaitOn(loop, [&] { return receiver->announced == 1; }));
    // Announced once, not again while unread, however often the loop wakes.
    loop.Call([] {});
    loop.Call([&] {
        EXPECT_EQ(receiver->announced, 1);
        receiver->leaveUnread = false;
        // Reading "one" by hand frees the socket; "two" and "three" then come through two more
        // notices that read them, three in all.
        EXPECT_EQ(receiver->Read().Data, "one");
    });
    ASSERT_TRUE(WaitOn(loop, [&] { return receiver->received.size() == 2; }));
    loop.Call([&] {
        EXPECT_EQ(receiver->received, (std::vector<std::string>{"two", "three"}));
        EXPECT_EQ(receiver->announced, 3);
        sender.reset();
        receiver.reset();
    });
}

}  // namespace
}  // namespace ostrel
