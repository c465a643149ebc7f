// The simulated backend: virtual-time timers, the in-memory network and its
// re-entrancy rules, ports, faults, names and random numbers.

#include "support/sim/SimWorld.h"
#include "platform/Network.h"
#include "platform/Timer.h"
#include "platform/UDPSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using sim::SentDatagram;
using sim::SimWorld;

// A socket that logs its notifications, with an optional hook per kind.
class LoggingSocket : public UDPSocket {
public:
    // Each notification appends one entry ("data", "sent", or "error N"), so a test can compare
    // the whole sequence of notifications, in order, with one vector.
    std::vector<std::string> log;
    // The hooks run after the entry is logged, which lets a test read, close or even destroy the
    // socket from inside a notification.
    std::function<void()> onData;
    std::function<void()> onError;

protected:
    void Event_DataAvailable() override
    {
        log.push_back("data");
        if (onData) {
            onData();
        }
    }
    void Event_Error() override
    {
        // The code is read when the notification runs, so the entry records the error that
        // notification carried, e.g. "error " followed by ECONNREFUSED's value.
        log.push_back("error " + std::to_string(LastErrorCode()));
        if (onError) {
            onError();
        }
    }
    void Event_SendComplete() override { log.push_back("sent"); }
};

// Port and peer hint are set before Connect, which is where the bind happens; port 0 asks for any
// free port. The socket is returned even when the bind fails, so callers check IsConnected and
// LastErrorCode.
std::unique_ptr<LoggingSocket> BoundSocket(int port, const std::string& peerHint = "10.0.0.2")
{
    auto socket = std::make_unique<LoggingSocket>();
    socket->SetPort(port);
    socket->SetPeerAddressHint(peerHint);
    socket->Connect();
    return socket;
}

// The address may be a bracketed IPv6 literal, as in the IPv6 test.
Datagram To(const std::string& address, int port, const std::string& data)
{
    Datagram datagram;
    datagram.Address = address;
    datagram.Port = port;
    datagram.Data = data;
    return datagram;
}

// ---------------------------------------------------------------- timers

TEST(SimTimer, SingleShotFiresOncePeriodAfterStartAndTurnsOff)
{
    SimWorld world;
    Timer timer;
    std::vector<std::int64_t> fired;
    timer.Action = [&] { fired.push_back(world.Now()); };
    timer.SetPeriod(3000);
    // Time passes between SetPeriod and SetMode to show that the expiry counts from SetMode: 500 +
    // 3000 gives 3500.
    world.Advance(500);
    timer.SetMode(Timer::ModeSingle);

    // 500 + 2999 = 3499, one millisecond short of the expiry.
    world.Advance(2999);
    EXPECT_TRUE(fired.empty());
    world.Advance(1);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{3500}));
    EXPECT_EQ(timer.Mode(), Timer::ModeOff);
    world.Advance(10000);
    EXPECT_EQ(fired.size(), 1u);
}

TEST(SimTimer, RestartPushesExpiryAndStopCancelsIt)
{
    SimWorld world;
    Timer timer;
    std::vector<std::int64_t> fired;
    timer.Action = [&] { fired.push_back(world.Now()); };
    timer.SetPeriod(3000);
    timer.SetMode(Timer::ModeSingle);
    world.Advance(2900);
    // SetMode at 2900 restarts the count, so the expiry moves from 3000 to 2900 + 3000 = 5900.
    timer.SetMode(Timer::ModeSingle);  // a full period from now
    world.Advance(2999);
    EXPECT_TRUE(fired.empty());
    world.Advance(1);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{5900}));

    // Re-armed at 5900 and stopped at 6900, before its 8900 expiry, so it does not fire a second
    // time.
    timer.SetMode(Timer::ModeSingle);
    world.Advance(1000);
    timer.SetMode(Timer::ModeOff);
    world.Advance(10000);
    EXPECT_EQ(fired.size(), 1u);
}

TEST(SimTimer, RepeatingTimerKeepsPeriodUntilStoppedInsideItsAction)
{
    SimWorld world;
    Timer timer;
    std::vector<std::int64_t> fired;
    timer.Action = [&] {
        fired.push_back(world.Now());
        // Stopping on the third firing is what ends the run; without it, the 10000 ms advance
        // would fire it ten times, at 1000 through 10000.
        if (fired.size() == 3) {
            timer.SetMode(Timer::ModeOff);
        }
    };
    timer.SetPeriod(1000);
    timer.SetMode(Timer::ModeMultiple);
    world.Advance(10000);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{1000, 2000, 3000}));
}

TEST(SimTimer, ActionMayRestartOrDestroyItsOwnTimer)
{
    SimWorld world;
    Timer restarting;
    std::vector<std::int64_t> restarts;
    restarting.SetPeriod(700);
    restarting.Action = [&] {
        restarts.push_back(world.Now());
        // Re-arming happens only on the first firing: 700, then 700 + 700 = 1400, and nothing
        // after.
        if (restarts.size() < 2) {
            restarting.SetMode(Timer::ModeSingle);
        }
    };
    restarting.SetMode(Timer::ModeSingle);

    auto doomed = std::make_unique<Timer>();
    int doomedFired = 0;
    doomed->SetPeriod(500);
    doomed->Action = [&] {
        ++doomedFired;
        // The timer is destroyed inside its own repeating action; the remaining 4500 ms must
        // neither fire it again nor touch the freed timer.
        doomed.reset();
    };
    doomed->SetMode(Timer::ModeMultiple);

    world.Advance(5000);
    EXPECT_EQ(restarts, (std::vector<std::int64_t>{700, 1400}));
    EXPECT_EQ(doomedFired, 1);
    EXPECT_EQ(doomed, nullptr);
}

TEST(SimTimer, TiesRunInSchedulingOrderAndDestroyedTimersNeverFire)
{
    SimWorld world;
    std::vector<std::string> order;
    Timer second;
    // second is constructed before first, so only the order of the SetMode calls, not construction
    // order, can explain the expected "first, second".
    Timer first;
    auto destroyed = std::make_unique<Timer>();
    // All three get the same 100 ms period, so all expire at the same instant, which makes it a
    // tie.
    for (auto [timer, name] :
         {std::pair{&first, "first"}, std::pair{&second, "second"}, std::pair{destroyed.get(), "destroyed"}}) {
        timer->SetPeriod(100);
        timer->Action = [&order, name = std::string(name)] { order.push_back(name); };
    }
    first.SetMode(Timer::ModeSingle);
    second.SetMode(Timer::ModeSingle);
    destroyed->SetMode(Timer::ModeSingle);
    // Destroyed after it was scheduled, so its pending expiry has to be dropped.
    destroyed.reset();
    world.Advance(100);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

// ---------------------------------------------------------------- network

TEST(SimNetwork, WrittenDatagramIsLoggedAndHandedToPeerAsLaterEvent)
{
    SimWorld world;
    // With 5 ms latency, a datagram written at 10 reaches the peer at 15.
    world.SetLatency(5);
    auto socket = BoundSocket(40000);
    // The hop limit is carried into the sent log as hopLimit.
    socket->SetRouterHops(255);
    std::vector<SentDatagram> atPeer;
    world.AddPeer("10.0.0.2", 69, [&](const SentDatagram& d) { atPeer.push_back(d); });

    world.Advance(10);
    // The explicit length 3 keeps the leading zero byte, which a plain C-string constructor would
    // cut off.
    socket->Write(To("10.0.0.2", 69, std::string("\0\1x", 3)));
    EXPECT_TRUE(atPeer.empty()) << "delivered inside Write";
    EXPECT_TRUE(socket->log.empty()) << "notified inside Write";

    // TakeSent empties the log, which is why the second call below returns nothing.
    const std::vector<SentDatagram> sent = world.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fromAddress, SimWorld::LocalAddressV4);
    EXPECT_EQ(sent[0].fromPort, 40000);
    EXPECT_EQ(sent[0].toAddress, "10.0.0.2");
    EXPECT_EQ(sent[0].toPort, 69);
    EXPECT_EQ(sent[0].data, std::string("\0\1x", 3));
    // atMs is the time of the write (10), not of the delivery (15).
    EXPECT_EQ(sent[0].atMs, 10);
    EXPECT_EQ(sent[0].hopLimit, 255);
    EXPECT_TRUE(world.TakeSent().empty());

    // At 14 nothing has arrived; at 15 the peer gets the datagram and the socket gets its "sent"
    // notification.
    world.Advance(4);
    EXPECT_TRUE(atPeer.empty());
    world.Advance(1);
    ASSERT_EQ(atPeer.size(), 1u);
    EXPECT_EQ(atPeer[0].data, sent[0].data);
    EXPECT_EQ(socket->log, (std::vector<std::string>{"sent"}));
}

TEST(SimNetwork, IPv6DestinationIsSentFromIPv6AddressInCanonicalText)
{
    SimWorld world;
    auto socket = BoundSocket(40000, "fd00::2");
    int reached = 0;
    // The peer is registered as "fd00:0:0::2" and the write targets "[fd00::0:2]"; both reduce to
    // "fd00::2", so they match.
    world.AddPeer("fd00:0:0::2", 69, [&](const SentDatagram&) { ++reached; });
    socket->Write(To("[fd00::0:2]", 69, "x"));
    // RunUntilIdle runs every queued event, whatever the latency.
    world.RunUntilIdle();
    const std::vector<SentDatagram> sent = world.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fromAddress, SimWorld::LocalAddressV6);
    EXPECT_EQ(sent[0].toAddress, "fd00::2");
    EXPECT_EQ(reached, 1);
}

TEST(SimNetwork, InjectFromOutsideDeliversAtOnceOnePerDatagram)
{
    SimWorld world;
    auto socket = BoundSocket(40000);
    // The log is checked right after Inject, so an injected datagram is delivered without
    // advancing time, unlike a write.
    world.Inject("10.0.0.2", 1234, 40000, "one");
    EXPECT_EQ(socket->log, (std::vector<std::string>{"data"}));
    // An IPv4-mapped source address is read back as plain dotted IPv4.
    world.Inject("::ffff:10.0.0.2", 1235, 40000, "two");
    // Nothing is bound to 40001, so this datagram is dropped and 40000 gets no third notification.
    world.Inject("10.0.0.2", 1236, 40001, "nobody bound here");
    EXPECT_EQ(socket->log, (std::vector<std::string>{"data", "data"}));

    const Datagram first = socket->Read();
    EXPECT_EQ(first.Address, "10.0.0.2");
    EXPECT_EQ(first.Port, 1234);
    EXPECT_EQ(first.Data, "one");
    const Datagram second = socket->Read();
    EXPECT_EQ(second.Address, "10.0.0.2") << "IPv4-mapped reads as dotted IPv4";
    EXPECT_EQ(second.Port, 1235);
    EXPECT_EQ(second.Data, "two");
    // Reading with nothing queued yields a datagram with empty Data.
    EXPECT_EQ(socket->Read().Data, "");
}

TEST(SimNetwork, PeerReplyInsideItsCallbackIsQueuedNotReentrant)
{
    SimWorld world;
    auto socket = BoundSocket(40000);
    std::vector<std::string> order;
    world.AddPeer("10.0.0.2", 69, [&](const SentDatagram& d) {
        order.push_back("peer in");
        // An Inject made inside a peer callback is queued rather than run at once, which is why
        // "peer out" comes before the socket's notification.
        world.Inject("10.0.0.2", 2000, d.fromPort, "reply to " + d.data);
        order.push_back("peer out");
    });
    socket->onData = [&] { order.push_back("socket got " + socket->Read().Data); };

    socket->Write(To("10.0.0.2", 69, "request"));
    world.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"peer in", "peer out", "socket got reply to request"}));

    // With the peer removed, the write is still logged as sent (two in all), but no callback runs.
    world.RemovePeer("10.0.0.2", 69);
    socket->Write(To("10.0.0.2", 69, "again"));
    world.RunUntilIdle();
    EXPECT_EQ(order.size(), 3u);
    EXPECT_EQ(world.TakeSent().size(), 2u);
}

TEST(SimNetwork, SocketMayBeClosedOrDestroyedInsideDataAvailable)
{
    SimWorld world;
    auto closing = BoundSocket(40000);
    // The socket is closed on its first notification, so the queued "b" never produces a second
    // "data" entry.
    closing->onData = [&] { closing->Close(); };
    auto destroyed = BoundSocket(40001);
    int destroyedNotices = 0;
    destroyed->onData = [&] {
        ++destroyedNotices;
        // The socket is destroyed inside its notification; its second queued datagram must not
        // reach the freed socket. Empty BoundPorts shows that destruction unbinds the port.
        destroyed.reset();
    };
    // Latency 1 keeps both datagrams per port queued until Advance, so each socket still has one
    // waiting when its first notification runs.
    world.SetLatency(1);
    for (const int port : {40000, 40001}) {
        world.Inject("10.0.0.2", 69, port, "a");
        world.Inject("10.0.0.2", 69, port, "b");
    }
    world.Advance(1);
    EXPECT_EQ(closing->log, (std::vector<std::string>{"data"}));
    EXPECT_FALSE(closing->IsConnected());
    EXPECT_EQ(destroyedNotices, 1);
    EXPECT_TRUE(world.BoundPorts().empty());
}

TEST(SimNetwork, ErrorArrivesAfterWriteAndNothingFollowsClose)
{
    SimWorld world;
    auto socket = BoundSocket(40000);
    // The peer answers each arriving datagram with an error on the sending port, so the error
    // follows the "sent" notification.
    world.AddPeer("10.0.0.2", 69, [&](const SentDatagram& d) { world.RaiseSocketError(d.fromPort, ECONNREFUSED); });
    socket->Write(To("10.0.0.2", 69, "x"));
    EXPECT_TRUE(socket->log.empty());
    // The code stays 0 until the error notification is actually delivered.
    EXPECT_EQ(socket->LastErrorCode(), 0);
    world.RunUntilIdle();
    EXPECT_EQ(socket->log, (std::vector<std::string>{"sent", "error " + std::to_string(ECONNREFUSED)}));
    EXPECT_EQ(socket->LastErrorCode(), ECONNREFUSED);

    socket->log.clear();
    world.RemovePeer("10.0.0.2", 69);
    socket->Write(To("10.0.0.2", 69, "y"));
    world.RaiseSocketError(40000, EHOSTUNREACH);  // runs at once, ahead of the peer
    socket->Close();
    world.Inject("10.0.0.2", 69, 40000, "late");
    // Neither the Inject made after Close nor the 1000 ms advance adds anything to the log.
    world.Advance(1000);
    EXPECT_EQ(socket->log, (std::vector<std::string>{"sent", "error " + std::to_string(EHOSTUNREACH)}));
}

TEST(SimNetwork, BindConflictsFreePortsAndInjectedFailures)
{
    SimWorld world;
    auto first = BoundSocket(40000);
    EXPECT_TRUE(first->IsConnected());
    EXPECT_EQ(first->LastErrorCode(), 0);

    // Binding a port that is already taken fails with EADDRINUSE and leaves the socket
    // unconnected.
    auto clash = BoundSocket(40000);
    EXPECT_FALSE(clash->IsConnected());
    EXPECT_EQ(clash->LastErrorCode(), EADDRINUSE);

    auto any = BoundSocket(0);
    EXPECT_TRUE(any->IsConnected());
    EXPECT_GT(any->Port(), 0);
    EXPECT_NE(any->Port(), 40000);
    // The failed clash adds no port to the list.
    EXPECT_EQ(world.BoundPorts(), (std::vector<int>{40000, any->Port()}));

    first->Close();
    // Closing the first socket freed 40000, so the retry binds.
    clash->Connect();
    EXPECT_TRUE(clash->IsConnected());

    // Only the next bind fails, so the later Connect on the same socket succeeds.
    world.FailNextBind(EACCES);
    auto refused = BoundSocket(40002);
    EXPECT_FALSE(refused->IsConnected());
    EXPECT_EQ(refused->LastErrorCode(), EACCES);
    refused->Connect();
    EXPECT_TRUE(refused->IsConnected()) << "only the next bind fails";
}

TEST(SimNetwork, DropRateIsReproducibleForASeed)
{
    // Each call builds a fresh world, so equal results for equal seeds show that the drops depend
    // only on the seed.
    auto deliveredPattern = [](std::uint32_t seed) {
        SimWorld world;
        world.SetDropRate(0.5, seed);
        auto socket = BoundSocket(40000);
        std::string pattern;
        // Inject delivers at once, so the pattern is complete when the loop ends.
        socket->onData = [&] { pattern += socket->Read().Data; };
        for (char c = 'a'; c <= 'z'; ++c) {
            world.Inject("10.0.0.2", 69, 40000, std::string(1, c));
        }
        return pattern;
    };
    const std::string once = deliveredPattern(7);
    EXPECT_EQ(once, deliveredPattern(7));
    // At rate 0.5 over 26 datagrams, seed 7 is expected to drop some but not all.
    EXPECT_GT(once.size(), 0u);
    EXPECT_LT(once.size(), 26u);
}

// The relay's fault model in virtual time: what arrives is a reordering of
// the sent datagrams with some twice, none lost without loss, and the same
// for the same seed.
TEST(SimNetwork, RelayFaultsDuplicateAndReorderReproduciblyForASeed)
{
    auto deliveredPattern = [](std::uint64_t seed) {
        SimWorld world;
        testsupport::FaultSettings faults;
        faults.duplicateRate = 0.3;
        faults.reorderRate = 0.3;
        faults.oneWayDelay = std::chrono::milliseconds(2);
        faults.seed = seed;
        world.SetFaults(faults);
        auto socket = BoundSocket(40000);
        std::string pattern;
        socket->onData = [&] { pattern += socket->Read().Data; };
        for (char c = 'a'; c <= 'z'; ++c) {
            world.Inject("10.0.0.2", 69, 40000, std::string(1, c));
            // Advancing 1 ms between injects spaces the datagrams apart, so a held one can be
            // overtaken by later ones.
            world.Advance(1);
        }
        // Twice the reorder hold lets every held datagram out before the pattern is returned.
        world.Advance(testsupport::FaultSettings::ReorderHold.count() * 2);
        return pattern;
    };
    const std::string once = deliveredPattern(7);
    EXPECT_EQ(once, deliveredPattern(7));
    EXPECT_GT(once.size(), 26u) << "some datagrams come twice";
    std::string sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(once, sorted) << "some are overtaken";
    // After sorting, unique removes the duplicates; comparing with the full alphabet then shows
    // every letter arrived at least once.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(sorted, "abcdefghijklmnopqrstuvwxyz") << "none is lost";
}

// ---------------------------------------------------------------- names, random

TEST(SimWorldServices, LookupResolvesLiteralsAndTableNamesOnly)
{
    SimWorld world;
    world.AddName("router.lan", "192.168.1.1");
    // The table entry is stored in upper case and expected back in its canonical lower-case form.
    world.AddName("v6.lan", "FD00:0::5");
    // Brackets are stripped, zero runs are compressed, IPv4-mapped addresses become dotted, names
    // match regardless of case and surrounding spaces, and anything else, such as "localhost" or
    // the incomplete "1.2.3", gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10.0.0.2", "10.0.0.2"},
        {"[::1]", "::1"},
        {"0::1", "::1"},
        {"::ffff:1.2.3.4", "1.2.3.4"},
        {"router.lan", "192.168.1.1"},
        {"Router.LAN", "192.168.1.1"},
        {"v6.lan", "fd00::5"},
        {"  router.lan ", "192.168.1.1"},
        {"localhost", ""},
        {"", ""},
        {"1.2.3", ""},
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(Network::LookupIPAddress(host), expected) << host;
    }
}

TEST(SimWorldServices, LookupWithoutBlockingAnswersLiteralsAtHandAndNamesAfterTheDelay)
{
    constexpr std::int64_t DelayMs = 300;
    SimWorld world;
    world.AddName("router.lan", "192.168.1.1");
    struct Case {
        const char* host;
        bool atHand;
        const char* expected;
    };
    const Case cases[] = {
        {"10.0.0.2", true, "10.0.0.2"},       {"[::1]", true, "::1"},     {" ", true, ""},
        {"router.lan", false, "192.168.1.1"}, {"unknown.lan", false, ""},
    };
    // Every case runs twice: with no lookup delay and with 300 ms.
    for (const std::int64_t delay : {std::int64_t{0}, DelayMs}) {
        world.SetLookupDelay(delay);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.host << " after " << delay << " ms");
            std::vector<std::string> answers;
            // A value returned here means the answer was at hand; otherwise the answer arrives
            // later through the callback.
            const auto atHand = Network::LookupIPAddressLater(
                c.host, [&](std::string resolved) { answers.push_back(std::move(resolved)); });
            // Without a delay the name table is at hand too.
            const bool expectAtHand = c.atHand || delay == 0;
            ASSERT_EQ(atHand.has_value(), expectAtHand);
            if (expectAtHand) {
                EXPECT_EQ(*atHand, c.expected);
            }
            // With the 300 ms delay, this reaches 299 ms, one short of the answer; the next
            // advance of 301 passes it.
            world.Advance(delay - 1);
            EXPECT_TRUE(answers.empty());
            world.Advance(1 + DelayMs);
            const std::vector<std::string> later =
                expectAtHand ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
            EXPECT_EQ(answers, later);
        }
    }
}

TEST(SimWorldServices, RandomGivesQueuedValuesThenSeededInRange)
{
    // Two worlds, one after the other, must draw the same sequence, so seeded draws start from the
    // same state in every world.
    std::vector<int> draws[2];
    for (auto& drawn : draws) {
        SimWorld world;
        // Queued values are returned first, in order, before any seeded draw.
        world.QueueRandomValues({12345, 10000});
        EXPECT_EQ(Random::InRange(10000, 65000), 12345);
        EXPECT_EQ(Random::InRange(10000, 65000), 10000);
        for (int i = 0; i < 50; ++i) {
            const int value = Random::InRange(10000, 65000);
            EXPECT_GE(value, 10000);
            EXPECT_LE(value, 65000);
            drawn.push_back(value);
        }
    }
    EXPECT_EQ(draws[0], draws[1]);
}

TEST(SimWorldServices, WorldIsCurrentWhileItLivesAndObjectsOutliveItQuietly)
{
    std::unique_ptr<Timer> timer;
    std::unique_ptr<LoggingSocket> socket;
    {
        SimWorld world;
        EXPECT_EQ(&Backend::Current(), &world);
        timer = std::make_unique<Timer>();
        timer->SetPeriod(10);
        timer->SetMode(Timer::ModeMultiple);
        socket = BoundSocket(40000);
    }
    // Once the world is gone, the current backend is no longer a SimWorld.
    EXPECT_EQ(dynamic_cast<SimWorld*>(&Backend::Current()), nullptr);
    // The timer and socket outlive the world; using and closing them afterwards must not fail.
    timer->SetMode(Timer::ModeSingle);
    socket->Write(To("10.0.0.2", 69, "x"));
    socket->Close();
}

}  // namespace
}  // namespace ostrel
