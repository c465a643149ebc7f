#pragma once
// The simulated backend for tests: a virtual clock that the test advances, an
// in-memory network in which the test plays the server, and a name table.
// While a SimWorld exists it is the current backend, so every Timer and
// UDPSocket made meanwhile runs in it. Everything is deterministic: events
// run in time order, ties in the order they were scheduled, and no real time
// passes.
//
// The local host is one machine with many ports. Each datagram a local
// socket writes is logged (TakeSent) and, if a peer is registered at its
// destination, handed to that peer as an event. Datagrams the test injects
// are delivered to the local socket bound at the destination port.

#include "platform/Backend.h"
#include "support/FaultSettings.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ostrel::sim {

class SimSocketDriver;

struct SentDatagram {
    std::string fromAddress;  // the local host's address in the family used
    int fromPort = 0;
    std::string toAddress;
    int toPort = 0;
    std::string data;
    std::int64_t atMs = 0;  // virtual time of the write
    int hopLimit = 0;       // the socket's RouterHops at the write
};

class SimWorld final : public Backend, public TaskLoop {
public:
    static constexpr const char* LocalAddressV4 = "10.0.0.1";
    static constexpr const char* LocalAddressV6 = "fd00::1";

    SimWorld();            // becomes the current backend
    ~SimWorld() override;  // puts back the one it replaced
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    // --- clock ---
    std::int64_t Now() const { return now_; }
    // Moves virtual time forward by ms, running every event that falls due
    // on the way, in order (timer expiries, deliveries).
    void Advance(std::int64_t ms);
    // Runs every event due now, including those that running them schedules
    // for now.
    void RunUntilIdle();
    // When the earliest event still queued falls due (a timer's expiry, a
    // delivery), if any: stepping the clock to it runs one moment at a time.
    std::optional<std::int64_t> NextEventAt() const;

    // --- names ---
    // Numeric IPv4/IPv6 literals always resolve to themselves (in canonical
    // text); names resolve only through this table.
    void AddName(const std::string& host, const std::string& address);
    // Names (not literals) looked up without blocking are answered this much
    // virtual time later (default 0: at hand, returned from the call).
    void SetLookupDelay(std::int64_t ms) { lookupDelayMs_ = ms; }

    // --- network, as seen by the test ---
    // Datagrams written by local sockets since the last call, in order.
    std::vector<SentDatagram> TakeSent();
    // Delivers a datagram from fromAddress:fromPort to the local socket bound
    // at toPort (dropped when none is bound there). Called from outside an
    // event it is delivered at once; from inside one (a peer), it is queued.
    // With a latency set it is due that much later either way, and the test
    // advances the clock to deliver it.
    void Inject(const std::string& fromAddress, int fromPort, int toPort, std::string data);
    // A peer at address:port receives, as events, the datagrams sent to it.
    using Peer = std::function<void(const SentDatagram&)>;
    void AddPeer(const std::string& address, int port, Peer peer);
    void RemovePeer(const std::string& address, int port);
    // Local ports currently bound.
    std::vector<int> BoundPorts() const;

    // --- faults ---
    // The computer at `address` answers the socket bound at localPort that
    // nothing listens on `port` (ICMP port unreachable), as an event (run
    // at once when called from outside one).
    void AnswerUnreachable(int localPort, const std::string& address, int port);
    // The next bind fails with this OS error number.
    void FailNextBind(int errorCode);
    // Raises the Error notification of the socket bound at localPort with
    // this code, as an event (run at once when called from outside one).
    void RaiseSocketError(int localPort, int errorCode);
    // Drops each datagram, either way, with this probability (seeded, so
    // the same seed drops the same datagrams).
    void SetDropRate(double probability, std::uint32_t seed);
    // Delivers each datagram that is not dropped, either way, a second time
    // `laterMs` after the first with this probability (drawn from the drop
    // rate's generator): a relay's duplicates, late enough to be reordered
    // with what follows.
    void SetDuplicateRate(double probability, std::int64_t laterMs);
    // The faulty network of the loopback relay, in virtual time: loss,
    // duplicates (at the same moment), datagrams held back (by
    // FaultSettings::ReorderHold) and the one-way delay (in whole ms), drawn
    // from the settings' seed.
    void SetFaults(const testsupport::FaultSettings& settings);
    // Delivery delay for datagrams, either way (default 0).
    void SetLatency(std::int64_t ms) { latencyMs_ = ms; }
    // The values RandomInRange returns next, in order, before falling back
    // to a seeded generator.
    void QueueRandomValues(std::vector<int> values);

    // --- Backend ---
    std::unique_ptr<TimerDriver> MakeTimer(std::function<void()> onExpiry) override;
    std::unique_ptr<SocketDriver> MakeSocket(SocketEvents events) override;
    std::string LookupIPAddress(const std::string& host) override;
    std::optional<std::string> LookupIPAddressLater(const std::string& host,
                                                    std::function<void(std::string)> done) override;
    int RandomInRange(int low, int high) override;
    // Transfers run in the world itself: a posted task is an event due now,
    // and the watchers run after every event.
    TaskLoop& TransferLoop() override { return *this; }
    void PostToOwnThread(std::function<void()> task) override { Post(std::move(task)); }
    std::int64_t NowUs() const override { return now_ * MicrosecondsPerMs; }

    // --- TaskLoop ---
    void Post(std::function<void()> task) override;
    int Watch(std::function<void()> watcher) override;
    void Unwatch(int id) override;
    bool OnLoopThread() const override { return true; }

    // Used by the simulated drivers.
    struct Impl;

private:
    // Runs `notice` on the socket bound at localPort as an event of its
    // binding (at once when called from outside an event).
    void NotifySocket(int localPort, const std::function<void(SimSocketDriver&, std::uint64_t)>& notice);

    std::unique_ptr<Impl> impl_;
    Backend* previous_ = nullptr;
    std::int64_t now_ = 0;
    std::int64_t latencyMs_ = 0;
    std::int64_t lookupDelayMs_ = 0;
};

}  // namespace ostrel::sim
