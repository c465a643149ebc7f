/*
 * Implements the simulated backend. One event queue, ordered by due time and then by scheduling
 * order, drives timers, socket events, deliveries, posted tasks and delayed lookups, and the clock
 * moves only as events run or Advance sets it. Drivers register with Impl under ids from one
 * counter, and events find them again by id, so events for destroyed drivers fall away. Sent
 * datagrams are logged and handed to peers keyed by canonical address and port, while injected
 * ones reach whichever socket holds the port when they fall due. Each delivery draws its fate from
 * the fault model.
 */
#include "support/sim/SimWorld.h"

#include "platform/AddressText.h"
#include "support/sim/SimSocketDriver.h"
#include "support/sim/SimTimerDriver.h"
#include "support/sim/SimWorldImpl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace ostrel::sim {

namespace {

// Ports 49152 to 65535 are handed out for binds of port 0; 65535 is also the highest port a bind
// accepts.
constexpr int FirstEphemeralPort = 49152;
constexpr int LastPort = 65535;
// Seeds used until a test asks for others, so every run is the same.
constexpr std::uint32_t DefaultDropSeed = 1;
constexpr std::uint32_t DefaultRandomSeed = 1;

// Host names are stored and looked up lowercased, so they match in any case; the unsigned char
// parameter keeps tolower defined for bytes above 127.
std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// ---------------------------------------------------------------- Impl

void SimWorld::Impl::Schedule(std::int64_t atMs, std::function<void()> action)
{
    // nextEventOrder breaks ties, so events due in the same ms run in the order they were
    // scheduled.
    events.emplace(EventKey{atMs, nextEventOrder++}, std::move(action));
}

void SimWorld::Impl::RunDueUntil(std::int64_t limitMs)
{
    // eventDepth stays raised while an event and the watchers after it run, which is what lets
    // Inject and NotifySocket tell whether they were called from inside an event.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d)
            : depth(d)
        {
            ++depth;
        }
        ~DepthGuard() { --depth; }
    };
    // Events that a running event schedules at or before the limit run in this same loop, so
    // RunUntilIdle also runs what it queues for now.
    while (!events.empty() && events.begin()->first.first <= limitMs) {
        // The node is taken out before it runs, so the event can schedule others freely and can
        // never run twice.
        auto node = events.extract(events.begin());
        // The clock never moves back: an event scheduled for 90 while now is 100 runs at 100.
        world.now_ = std::max(world.now_, node.key().first);
        DepthGuard guard(eventDepth);
        node.mapped()();
        RunWatchers();
    }
}

void SimWorld::Impl::RunWatchers()
{
    // A watcher may remove itself or others: each is looked up again.
    for (auto next = watchers.begin(); next != watchers.end();) {
        const int id = next->first;
        const std::function<void()> watcher = next->second;
        watcher();
        // upper_bound resumes after the id just run, so the walk survives a watcher that erases
        // itself or others.
        next = watchers.upper_bound(id);
    }
}

int SimWorld::Impl::AddTimer(SimTimerDriver* timer)
{
    // Timers and sockets share one id counter, so an id never names both.
    const int id = nextDriverId++;
    timers.emplace(id, timer);
    return id;
}

void SimWorld::Impl::RemoveTimer(int id)
{
    timers.erase(id);
}

SimTimerDriver* SimWorld::Impl::FindTimer(int id) const
{
    const auto it = timers.find(id);
    return it == timers.end() ? nullptr : it->second;
}

int SimWorld::Impl::AddSocket(SimSocketDriver* socket)
{
    const int id = nextDriverId++;
    sockets.emplace(id, socket);
    return id;
}

void SimWorld::Impl::RemoveSocket(int id)
{
    sockets.erase(id);
}

SimSocketDriver* SimWorld::Impl::FindSocket(int id) const
{
    const auto it = sockets.find(id);
    return it == sockets.end() ? nullptr : it->second;
}

// Drivers left alive see a null world, so they schedule nothing and do not try to remove
// themselves.
void SimWorld::Impl::DetachAll()
{
    for (auto& [id, timer] : timers) {
        timer->Detach();
    }
    for (auto& [id, socket] : sockets) {
        socket->Detach();
    }
    timers.clear();
    sockets.clear();
    portOwners.clear();
}

int SimWorld::Impl::BindPort(int socketId, int& port)
{
    // An armed failure is spent on this bind, whatever port it asked for.
    if (failNextBind != 0) {
        return std::exchange(failNextBind, 0);
    }
    if (port < 0 || port > LastPort) {
        return EINVAL;
    }
    if (port == 0) {
        // The search starts just after the last ephemeral port handed out and wraps around. With
        // 49152 and 49153 taken and nextEphemeralPort at 0, it picks 49154 and leaves
        // nextEphemeralPort at 3.
        const int span = LastPort - FirstEphemeralPort + 1;
        for (int tried = 0; tried < span; ++tried) {
            const int candidate = FirstEphemeralPort + (nextEphemeralPort + tried) % span;
            if (portOwners.count(candidate) == 0) {
                nextEphemeralPort = (candidate - FirstEphemeralPort + 1) % span;
                port = candidate;
                break;
            }
        }
        // A port still at 0 means all 16384 ephemeral ports are owned.
        if (port == 0) {
            return EADDRINUSE;
        }
    } else if (portOwners.count(port) != 0) {
        return EADDRINUSE;
    }
    // port is an out-parameter: a request for 0 returns holding the chosen port, which Bind then
    // stores as port_.
    portOwners.emplace(port, socketId);
    return 0;
}

void SimWorld::Impl::ReleasePort(int port)
{
    portOwners.erase(port);
}

SimSocketDriver* SimWorld::Impl::SocketAtPort(int port) const
{
    const auto it = portOwners.find(port);
    return it == portOwners.end() ? nullptr : FindSocket(it->second);
}

std::vector<std::int64_t> SimWorld::Impl::DeliveryDelays()
{
    // One fate is drawn for each delivery in either direction, so a seed fixes the whole sequence
    // of drops, holds and duplicates.
    const testsupport::FaultModel::Fate fate = faults.Next();
    if (fate.lost) {
        return {};
    }
    // A lost datagram gets no delays, a normal one gets one, and a duplicated one gets two. With a
    // latency of 20, duplicateDelayMs of 50 and no hold, the delays are {20, 70}.
    const std::int64_t held = fate.heldBack ? testsupport::FaultSettings::ReorderHold.count() : 0;
    std::vector<std::int64_t> delays{world.latencyMs_ + held};
    if (fate.twice) {
        delays.push_back(world.latencyMs_ + duplicateDelayMs);
    }
    return delays;
}

std::string SimWorld::Impl::TextOfAddress(const std::string& address)
{
    // Text that is not an address literal, such as a name, is kept as given.
    const std::string canonical = AddressText::Canonical(address);
    return canonical.empty() ? address : canonical;
}

std::string SimWorld::Impl::PeerKey(const std::string& address, int port)
{
    // Keys use canonical text, so differently written forms of one literal address reach the same
    // peer.
    return TextOfAddress(address) + " " + std::to_string(port);
}

void SimWorld::Impl::SendFromLocal(int fromPort, const Datagram& datagram)
{
    SentDatagram record;
    record.toAddress = TextOfAddress(datagram.Address);
    record.toPort = datagram.Port;
    // Any colon in the destination marks IPv6, which picks the source address logged with the
    // datagram.
    const bool ipv6 = record.toAddress.find(':') != std::string::npos;
    record.fromAddress = ipv6 ? LocalAddressV6 : LocalAddressV4;
    record.fromPort = fromPort;
    record.data = datagram.Data;
    record.atMs = world.Now();
    // The hop limit is read from the socket that owns the sending port at the moment of the write.
    if (SimSocketDriver* socket = SocketAtPort(fromPort)) {
        record.hopLimit = socket->HopLimit();
    }
    sent.push_back(record);

    const std::string key = PeerKey(record.toAddress, record.toPort);
    for (const std::int64_t delay : DeliveryDelays()) {
        // The peer is looked up when the datagram falls due, so adding or removing a peer in
        // between takes effect. Each delay, a duplicate's included, becomes its own event.
        Schedule(world.Now() + delay, [this, key, record] {
            const auto it = peers.find(key);
            if (it == peers.end()) {
                return;
            }
            // The peer may remove itself while it runs: call a copy.
            const Peer peer = it->second;
            peer(record);
        });
    }
}

void SimWorld::Impl::DeliverToLocal(const std::string& fromAddress, int fromPort, int toPort, std::string data)
{
    Datagram datagram;
    datagram.Address = TextOfAddress(fromAddress);
    datagram.Port = fromPort;
    datagram.Data = std::move(data);
    // The receiving socket is the one bound when the datagram arrives.
    for (const std::int64_t delay : DeliveryDelays()) {
        // The lambda is mutable so the captured datagram can be moved into Deliver, and the
        // socket's current binding is passed so a socket rebound on toPort still receives it.
        Schedule(world.Now() + delay, [this, toPort, datagram]() mutable {
            if (SimSocketDriver* socket = SocketAtPort(toPort)) {
                socket->Deliver(socket->Binding(), std::move(datagram));
            }
        });
    }
}

// ---------------------------------------------------------------- SimWorld

SimWorld::SimWorld()
    : impl_(std::make_unique<Impl>(*this))
{
    impl_->faults.Reseed(DefaultDropSeed);
    impl_->randomGenerator.seed(DefaultRandomSeed);
    // Install returns the backend it replaced, which the destructor puts back.
    previous_ = Backend::Install(this);
}

SimWorld::~SimWorld()
{
    Backend::Install(previous_);
    // Objects made in this world may outlive it; they go quiet.
    impl_->DetachAll();
}

void SimWorld::Advance(std::int64_t ms)
{
    // A negative step counts as 0. The clock lands on the target even past the last event: at now
    // 100, Advance(50) with one event at 120 runs it at 120 and leaves now at 150.
    const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
    impl_->RunDueUntil(target);
    now_ = target;
}

void SimWorld::RunUntilIdle()
{
    impl_->RunDueUntil(now_);
}

std::optional<std::int64_t> SimWorld::NextEventAt() const
{
    if (impl_->events.empty()) {
        return std::nullopt;
    }
    return impl_->events.begin()->first.first;
}

void SimWorld::Post(std::function<void()> task)
{
    impl_->Schedule(now_, std::move(task));
}

int SimWorld::Watch(std::function<void()> watcher)
{
    // Watcher ids only grow, so RunWatchers runs watchers in the order they were added.
    const int id = impl_->nextWatcher++;
    impl_->watchers.emplace(id, std::move(watcher));
    return id;
}

void SimWorld::Unwatch(int id)
{
    impl_->watchers.erase(id);
}

void SimWorld::AddName(const std::string& host, const std::string& address)
{
    // A later AddName for the same host, in any case, replaces the address.
    impl_->names[Lowercase(host)] = address;
}

std::vector<SentDatagram> SimWorld::TakeSent()
{
    // The log is left empty, so the next call returns only later writes.
    return std::exchange(impl_->sent, {});
}

void SimWorld::Inject(const std::string& fromAddress, int fromPort, int toPort, std::string data)
{
    impl_->DeliverToLocal(fromAddress, fromPort, toPort, std::move(data));
    // From inside an event, the delivery stays queued for the running loop instead of starting a
    // nested run.
    if (!impl_->InsideEvent()) {
        RunUntilIdle();
    }
}

void SimWorld::AddPeer(const std::string& address, int port, Peer peer)
{
    impl_->peers[Impl::PeerKey(address, port)] = std::move(peer);
}

void SimWorld::RemovePeer(const std::string& address, int port)
{
    impl_->peers.erase(Impl::PeerKey(address, port));
}

std::vector<int> SimWorld::BoundPorts() const
{
    std::vector<int> ports;
    for (const auto& [port, socket] : impl_->portOwners) {
        ports.push_back(port);
    }
    return ports;
}

void SimWorld::FailNextBind(int errorCode)
{
    // A second call before any bind replaces the armed code, and 0 disarms it.
    impl_->failNextBind = errorCode;
}

void SimWorld::AnswerUnreachable(int localPort, const std::string& address, int port)
{
    const std::string text = Impl::TextOfAddress(address);
    NotifySocket(localPort, [text, port](SimSocketDriver& socket, std::uint64_t binding) {
        socket.RaiseUnreachable(binding, text, port);
    });
}

void SimWorld::RaiseSocketError(int localPort, int errorCode)
{
    NotifySocket(localPort, [errorCode](SimSocketDriver& socket, std::uint64_t binding) {
        socket.RaiseError(binding, errorCode);
    });
}

void SimWorld::NotifySocket(int localPort, const std::function<void(SimSocketDriver&, std::uint64_t)>& notice)
{
    // Nothing is scheduled when no socket owns localPort.
    SimSocketDriver* socket = impl_->SocketAtPort(localPort);
    if (socket == nullptr) {
        return;
    }
    Impl* world = impl_.get();
    const int id = socket->Id();
    // The binding is taken now, so if the socket closes or rebinds before the event runs, its
    // Current check drops the notice.
    const std::uint64_t binding = socket->Binding();
    impl_->Schedule(now_, [world, id, binding, notice] {
        if (SimSocketDriver* target = world->FindSocket(id)) {
            notice(*target, binding);
        }
    });
    if (!impl_->InsideEvent()) {
        RunUntilIdle();
    }
}

void SimWorld::SetDuplicateRate(double probability, std::int64_t laterMs)
{
    // Only the rate and the delay change; the generator keeps its seed and position, unlike
    // SetDropRate, which reseeds.
    impl_->faults.Settings().duplicateRate = probability;
    impl_->duplicateDelayMs = laterMs;
}

void SimWorld::SetDropRate(double probability, std::uint32_t seed)
{
    impl_->faults.Settings().lossRate = probability;
    impl_->faults.Reseed(seed);
}

void SimWorld::SetFaults(const testsupport::FaultSettings& settings)
{
    // This replaces the whole fault model, seeded from the settings, and clears the duplicate
    // delay so duplicates arrive at the same moment. duration_cast truncates the one-way delay, so
    // 2.7 ms becomes 2.
    impl_->faults = testsupport::FaultModel(settings);
    impl_->duplicateDelayMs = 0;
    latencyMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(settings.oneWayDelay).count();
}

void SimWorld::QueueRandomValues(std::vector<int> values)
{
    // Values are appended after any still queued and are later returned as given, even outside the
    // range asked for.
    impl_->queuedRandomValues.insert(impl_->queuedRandomValues.end(), values.begin(), values.end());
}

std::unique_ptr<TimerDriver> SimWorld::MakeTimer(std::function<void()> onExpiry)
{
    return std::make_unique<SimTimerDriver>(*impl_, std::move(onExpiry));
}

std::unique_ptr<SocketDriver> SimWorld::MakeSocket(SocketEvents events)
{
    return std::make_unique<SimSocketDriver>(*impl_, std::move(events));
}

std::string SimWorld::LookupIPAddress(const std::string& host)
{
    const std::string literal = AddressText::Canonical(host);
    if (!literal.empty()) {
        return literal;
    }
    const auto it = impl_->names.find(Lowercase(host));
    // An unknown name gives an empty string; a table entry is canonicalised on the way out, so
    // AddName may store any spelling of a literal.
    return it == impl_->names.end() ? std::string() : Impl::TextOfAddress(it->second);
}

std::optional<std::string> SimWorld::LookupIPAddressLater(const std::string& host,
                                                          std::function<void(std::string)> done)
{
    std::string resolved = LookupIPAddress(host);
    // Literals and a zero delay are answered from the call. Only names wait in the queue, and an
    // unknown name still reaches done, with an empty string.
    if (lookupDelayMs_ <= 0 || !AddressText::Canonical(host).empty()) {
        return resolved;
    }
    impl_->Schedule(now_ + lookupDelayMs_,
                    [done = std::move(done), resolved = std::move(resolved)] { done(resolved); });
    return std::nullopt;
}

int SimWorld::RandomInRange(int low, int high)
{
    if (low > high) {
        // Bounds are accepted in either order: RandomInRange(10, 3) draws from 3 to 10.
        std::swap(low, high);
    }
    if (!impl_->queuedRandomValues.empty()) {
        const int value = impl_->queuedRandomValues.front();
        impl_->queuedRandomValues.pop_front();
        return value;
    }
    return std::uniform_int_distribution<int>(low, high)(impl_->randomGenerator);
}

}  // namespace ostrel::sim
