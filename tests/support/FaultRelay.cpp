/*
 * Relays UDP datagrams between TFTP clients and a server on loopback, in a thread of its own, and
 * applies a FaultModel fate to each datagram. Each client endpoint that sends a request to the
 * request port gets a Session with its own socket towards the server. For every server port that
 * answers, the Session also gets a relay socket standing in for that port, so the replies come
 * back through the relay. Passed datagrams wait in queue_, ordered by due time and then arrival,
 * until SendDue sends them; a timerfd is armed for the earliest one. The loop thread and the
 * public calls share sessions_, queue_ and the settle counters under mutex_, and eventfds wake the
 * loop to stop or to settle.
 */
#include "support/FaultRelay.h"

#include "support/ChildProcess.h"
#include "support/RunError.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <strings.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <random>
#include <vector>

namespace ostrel::testsupport {

namespace {

constexpr std::size_t LargestDatagram = 65536;
constexpr int SocketBufferBytes = 1 << 20;  // room for 50 transfers' bursts
constexpr int EventsPerWait = 64;
// Epoll here is level-triggered, so a socket with datagrams left over is reported again on the
// next wait.
constexpr int DatagramsPerTurn = 64;  // then the other sockets get theirs
// In TFTP these opcodes are read and write requests; IsRequest reads the low byte of the two-byte
// big-endian opcode.
constexpr int OpReadRequest = 1;
constexpr int OpWriteRequest = 2;
constexpr std::size_t RequestNameOffset = 2;
constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::uint64_t FnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t FnvPrime = 1099511628211ULL;
constexpr int WordBits = 32;
constexpr std::size_t FirstOptionField = 2;
constexpr const char* WindowSizeOption = "windowsize";

std::int64_t Nanoseconds(std::chrono::nanoseconds span)
{
    return span.count();
}

// For example, "\0\1f..." is a read request; at least one byte past the opcode is required.
bool IsRequest(const std::string& bytes)
{
    return bytes.size() > RequestNameOffset && bytes[0] == 0 &&
        (bytes[1] == OpReadRequest || bytes[1] == OpWriteRequest);
}

// The file name of a request, up to its zero byte.
std::string RequestedName(const std::string& bytes)
{
    // With no zero byte, the name runs to the end of the datagram.
    const std::size_t end = bytes.find('\0', RequestNameOffset);
    return bytes.substr(RequestNameOffset, end == std::string::npos ? std::string::npos : end - RequestNameOffset);
}

// The request with its windowsize option lowered to `cap` when it asks for
// more; the other fields go on as they came.
std::string WithWindowCapped(const std::string& request, int cap)
{
    // Splits the request after the opcode at each zero byte. For example, with cap 16,
    // "\0\1f\0octet\0windowsize\0" followed by "64\0" gets the value "16". A value that atoi
    // cannot parse reads as 0 and is left unchanged.
    std::vector<std::string> fields;
    std::size_t start = RequestNameOffset;
    while (start < request.size()) {
        const std::size_t end = request.find('\0', start);
        if (end == std::string::npos) {
            return request;  // malformed: not ours to mend
        }
        fields.push_back(request.substr(start, end - start));
        start = end + 1;
    }
    // The file name and the mode, then option names and values in pairs.
    for (std::size_t i = FirstOptionField; i + 1 < fields.size(); i += 2) {
        if (strcasecmp(fields[i].c_str(), WindowSizeOption) == 0 && std::atoi(fields[i + 1].c_str()) > cap) {
            fields[i + 1] = std::to_string(cap);
        }
    }
    std::string capped = request.substr(0, RequestNameOffset);
    for (const std::string& field : fields) {
        capped += field;
        capped += '\0';
    }
    return capped;
}

// The clients' own loopback addresses: 127.0.0.2 to 127.0.0.254.
constexpr std::uint32_t HostMask = 0xff;
// The host byte is 2 plus the session count modulo 253, so it cycles from 2 through 254.
constexpr std::size_t FirstClientHost = 2;
constexpr std::size_t ClientHosts = 253;

std::uint64_t EndpointKey(const sockaddr_in& address)
{
    // The address fills the bits above the 16-bit port, so each address and port pair gets its own
    // key.
    return (static_cast<std::uint64_t>(ntohl(address.sin_addr.s_addr)) << 16) | ntohs(address.sin_port);
}

sockaddr_in LoopbackEndpoint(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, FaultRelay::Loopback, &address.sin_addr);
    return address;
}

std::uint64_t NameHash(const std::string& name)
{
    // Hashes the name byte by byte with an xor then a multiply, so a given file name yields the
    // same 64-bit value on every run.
    std::uint64_t hash = FnvOffset;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * FnvPrime;
    }
    return hash;
}

std::uint32_t LowWord(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value);
}

std::uint32_t HighWord(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value >> WordBits);
}

}  // namespace

// Created for each client endpoint whose first datagram is a request, and kept until the relay is
// destroyed.
struct FaultRelay::Session {
    sockaddr_in client{};
    int towardsServerFd = -1;
    std::map<int, int> relayPorts;  // server port -> relay socket standing in for it
    TransferCounts counts;
    FaultModel faults;
    // For each direction, the queue key of a datagram held back, so the next datagram in that
    // direction can release it.
    std::array<std::optional<QueueKey>, WayCount> held;

    WayCounts& Of(Way way) { return way == ToServer ? counts.toServer : counts.toClient; }
};

FaultRelay::FaultRelay(int serverPort, FaultSettings settings)
    : settings_(settings)
    , server_(LoopbackEndpoint(serverPort))
{
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    settleFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd_ < 0 || timerFd_ < 0 || stopFd_ < 0 || settleFd_ < 0) {
        throw RunError("the relay cannot set up its wait");
    }
    for (const int fd : {timerFd_, stopFd_, settleFd_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
    }
    // An empty Socket role, with no session, marks the request port, which ReceiveAll routes to
    // FromRequestPort. Binding port 0 lets the kernel choose, and getsockname reads the choice
    // back.
    requestFd_ = OpenSocket(Socket{});
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(requestFd_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);

    // The thread starts with every signal blocked, so that the main
    // thread's waits are the ones that signals interrupt.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { Loop(); });
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

FaultRelay::~FaultRelay()
{
    // Writing to stopFd_ wakes the loop, which returns; sockets are closed only after the join,
    // while no thread uses them.
    const std::uint64_t one = 1;
    const ssize_t ignored = ::write(stopFd_, &one, sizeof one);
    (void)ignored;
    if (thread_.joinable()) {
        thread_.join();
    }
    for (const auto& [fd, role] : sockets_) {
        ::close(fd);
    }
    for (const int fd : {epollFd_, timerFd_, stopFd_, settleFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string FaultRelay::ClientAddress() const
{
    return std::string(Loopback) + ":" + std::to_string(port_);
}

void FaultRelay::Settle()
{
    std::unique_lock lock(mutex_);
    // Each caller waits for a settle pass that begins after its own request; one pass sets
    // settleDone_ to the latest ticket and so releases every caller waiting at that time. stopped_
    // releases callers if the loop has ended.
    const std::uint64_t ticket = ++settleAsked_;
    const std::uint64_t one = 1;
    const ssize_t ignored = ::write(settleFd_, &one, sizeof one);
    (void)ignored;
    settled_.wait(lock, [&] { return settleDone_ >= ticket || stopped_; });
}

void FaultRelay::Drain()
{
    Settle();
    // After settling, every datagram received so far is queued; the sleep adds the one-way delay
    // and the reorder hold given to a held-back datagram.
    std::this_thread::sleep_for(settings_.oneWayDelay + FaultSettings::ReorderHold);
}

TransferCounts FaultRelay::CountsFor(const std::string& fileName) const
{
    std::lock_guard lock(mutex_);
    TransferCounts total;
    total.fileName = fileName;
    // Sums every session that asked for this file name, since several clients may fetch the same
    // file.
    for (const auto& [key, session] : sessions_) {
        if (session->counts.fileName == fileName) {
            total += session->counts;
        }
    }
    return total;
}

int FaultRelay::OpenSocket(const Socket& role)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw RunError("the relay cannot open a socket");
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &SocketBufferBytes, sizeof SocketBufferBytes);
    sockaddr_in any = LoopbackEndpoint(0);
    // Only sockets towards the server get a client's own address, so the server sees each client
    // from a different host. SessionFor has already inserted the session, so the first client
    // binds 127.0.0.3.
    if (role.towardsServer && settings_.addressPerClient) {
        // 127.0.0.2 onwards: 127.0.0.1 stays the server's.
        const auto host = static_cast<std::uint32_t>(FirstClientHost + sessions_.size() % ClientHosts);
        any.sin_addr.s_addr = htonl((ntohl(any.sin_addr.s_addr) & ~HostMask) | host);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        throw RunError("the relay cannot bind a socket on loopback");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
    // Routes each later datagram on this descriptor; entries are removed only by the destructor.
    sockets_[fd] = role;
    return fd;
}

void FaultRelay::Loop()
{
    std::array<epoll_event, EventsPerWait> events{};
    for (;;) {
        // With no timeout, only a socket, the timer, a settle request or the stop request wakes
        // the loop.
        const int count = ::epoll_wait(epollFd_, events.data(), EventsPerWait, -1);
        if (count < 0) {
            continue;  // EINTR; every signal is blocked here, but be safe
        }
        // The lock is held for the whole batch, so the public calls never see a half-handled wake.
        std::lock_guard lock(mutex_);
        bool settle = false;
        for (int i = 0; i < count; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            std::uint64_t drained = 0;
            if (fd == stopFd_) {
                stopped_ = true;
                settled_.notify_all();
                return;
            }
            if (fd == timerFd_) {
                // Reading resets the counter, so level-triggered epoll stops reporting this
                // descriptor.
                const ssize_t ignored = ::read(timerFd_, &drained, sizeof drained);
                (void)ignored;
            } else if (fd == settleFd_) {
                const ssize_t ignored = ::read(settleFd_, &drained, sizeof drained);
                (void)ignored;
                settle = true;
            } else {
                ReceiveAll(fd);
            }
        }
        if (settle) {
            SettleNow();
        }
        // Runs after every wake: sends what is due, then re-arms the timer for the new earliest
        // datagram.
        SendDue();
        ArmTimer();
    }
}

void FaultRelay::SettleNow()
{
    // Every socket until none has anything left: what a client sent before
    // it ended is in some socket's queue by now.
    bool more = true;
    while (more) {
        more = false;
        for (const auto& [fd, role] : sockets_) {
            char probe = 0;
            // A one-byte peek tells whether a datagram is waiting without consuming it; on an
            // empty socket the call fails with EAGAIN.
            if (::recv(fd, &probe, sizeof probe, MSG_PEEK | MSG_DONTWAIT) >= 0) {
                more = true;
                ReceiveAll(fd);
                break;  // ReceiveAll may have added sockets
            }
        }
    }
    settleDone_ = settleAsked_;
    settled_.notify_all();
}

void FaultRelay::ReceiveAll(int fd)
{
    // Large enough for any UDP payload; each datagram is copied out at its own size.
    std::string buffer(LargestDatagram, '\0');
    for (int turn = 0; turn < DatagramsPerTurn; ++turn) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t size =
            ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (size < 0) {
            return;
        }
        std::string bytes = buffer.substr(0, static_cast<std::size_t>(size));
        // The role is looked up again for each datagram, because the handlers may open new
        // sockets.
        const auto role = sockets_.find(fd);
        if (role == sockets_.end()) {
            return;
        }
        if (role->second.session == nullptr) {
            FromRequestPort(from, std::move(bytes));
        } else if (role->second.towardsServer) {
            FromServer(*role->second.session, from, std::move(bytes));
        } else {
            FromClient(*role->second.session, role->second.serverPort, from, std::move(bytes));
        }
    }
}

void FaultRelay::FromRequestPort(const sockaddr_in& from, std::string bytes)
{
    Session* session = SessionFor(from, bytes);
    if (session == nullptr) {
        return;  // not a request, and from no client the relay knows
    }
    ++session->counts.toServer.arrived;
    // Only requests are rewritten, and only when a cap above 0 is set.
    if (settings_.windowSizeCap > 0 && IsRequest(bytes)) {
        bytes = WithWindowCapped(bytes, settings_.windowSizeCap);
    }
    Pass(*session, ToServer, session->towardsServerFd, server_, std::move(bytes));
}

void FaultRelay::FromServer(Session& session, const sockaddr_in& from, std::string bytes)
{
    // Datagrams from any address other than the server's are dropped without being counted.
    if (from.sin_addr.s_addr != server_.sin_addr.s_addr) {
        return;
    }
    ++session.counts.toClient.arrived;
    // The server answers each transfer from a port of its own; the relay gives each such port its
    // own socket facing the client, so FromClient knows which server port a client's reply is
    // meant for.
    const int relayFd = RelayPortFor(session, ntohs(from.sin_port));
    Pass(session, ToClient, relayFd, session.client, std::move(bytes));
}

void FaultRelay::FromClient(Session& session, int serverPort, const sockaddr_in& from, std::string bytes)
{
    // Both address and port must match this session's client.
    if (EndpointKey(from) != EndpointKey(session.client)) {
        return;  // only the client that this port stands in for
    }
    ++session.counts.toServer.arrived;
    sockaddr_in to = server_;
    to.sin_port = htons(static_cast<std::uint16_t>(serverPort));
    Pass(session, ToServer, session.towardsServerFd, to, std::move(bytes));
}

FaultRelay::Session* FaultRelay::SessionFor(const sockaddr_in& client, const std::string& request)
{
    const std::uint64_t key = EndpointKey(client);
    const auto found = sessions_.find(key);
    // Once a client is known, any datagram it sends to the request port is passed on, including
    // ones that are not requests.
    if (found != sessions_.end()) {
        return found->second.get();
    }
    if (!IsRequest(request)) {
        return nullptr;
    }
    auto session = std::make_unique<Session>();
    session->client = client;
    session->counts.fileName = RequestedName(request);
    const std::uint64_t name = NameHash(session->counts.fileName);
    // The seed is built from the run's seed and the file name, so a transfer's faults repeat
    // across runs whatever order the clients arrive in.
    std::seed_seq seed{LowWord(settings_.seed), HighWord(settings_.seed), LowWord(name), HighWord(name)};
    session->faults = FaultModel(settings_);
    session->faults.Reseed(seed);
    Session* raw = session.get();
    // The session is inserted before OpenSocket runs, because OpenSocket picks the client address
    // from sessions_.size().
    sessions_[key] = std::move(session);
    raw->towardsServerFd = OpenSocket(Socket{raw, true, 0});
    return raw;
}

int FaultRelay::RelayPortFor(Session& session, int serverPort)
{
    const auto found = session.relayPorts.find(serverPort);
    if (found != session.relayPorts.end()) {
        return found->second;
    }
    const int fd = OpenSocket(Socket{&session, false, serverPort});
    session.relayPorts[serverPort] = fd;
    ++session.counts.serverPorts;
    return fd;
}

void FaultRelay::Pass(Session& session, Way way, int fd, const sockaddr_in& to, std::string bytes)
{
    // Every datagram draws a fate, lost ones included, in the order it arrives within its session.
    const FaultModel::Fate fate = session.faults.Next();
    WayCounts& counts = session.Of(way);
    if (fate.lost) {
        ++counts.dropped;
        return;
    }
    const std::int64_t due = ChildProcess::MonotonicNs() + Nanoseconds(settings_.oneWayDelay);
    const Packet packet{fd, to, std::move(bytes), &session, way};
    // A datagram held back earlier goes out right after this one.
    const std::optional<Packet> earlier = TakeHeld(session, way);
    if (fate.heldBack) {
        ++counts.reordered;
        // For example, with a 10 ms delay, this datagram is due 10 ms plus ReorderHold from now,
        // unless another datagram in this direction arrives first and releases it.
        session.held[way] = Enqueue(due + Nanoseconds(FaultSettings::ReorderHold), packet);
    } else {
        Enqueue(due, packet);
    }
    if (fate.twice) {
        ++counts.duplicated;
        // The copy has the same due time and goes out right after the original.
        Enqueue(due, packet);
    }
    if (earlier) {
        Enqueue(due, *earlier);
    }
}

FaultRelay::QueueKey FaultRelay::Enqueue(std::int64_t dueNs, const Packet& packet)
{
    // nextOrder_ breaks ties, so datagrams with the same due time leave in the order they were
    // queued.
    const QueueKey key{dueNs, nextOrder_++};
    queue_.emplace(key, packet);
    return key;
}

std::optional<FaultRelay::Packet> FaultRelay::TakeHeld(Session& session, Way way)
{
    std::optional<QueueKey>& held = session.held[way];
    if (!held) {
        return std::nullopt;
    }
    auto node = queue_.extract(*held);
    held.reset();
    // The node is empty when the key is no longer in queue_.
    if (node.empty()) {
        return std::nullopt;
    }
    return std::move(node.mapped());
}

void FaultRelay::SendDue()
{
    const std::int64_t now = ChildProcess::MonotonicNs();
    // The queue is keyed by due time and then order, so begin() is always the next datagram to
    // send.
    while (!queue_.empty() && queue_.begin()->first.first <= now) {
        auto node = queue_.extract(queue_.begin());
        Packet& packet = node.mapped();
        std::optional<QueueKey>& held = packet.session->held[packet.way];
        if (held && *held == node.key()) {
            held.reset();  // its time ran out before a next datagram came
        }
        const ssize_t sent = ::sendto(packet.fd, packet.bytes.data(), packet.bytes.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&packet.to), sizeof packet.to);
        // A failed send is neither counted as delivered nor retried.
        if (sent >= 0) {
            ++packet.session->Of(packet.way).delivered;
        }
    }
}

void FaultRelay::ArmTimer()
{
    itimerspec when{};  // all zero: disarmed
    if (!queue_.empty()) {
        const std::int64_t due = queue_.begin()->first.first;
        // This is an absolute CLOCK_MONOTONIC time, the same clock as MonotonicNs; for example,
        // 3000000005 ns becomes 3 s and 5 ns. A time already past fires at once.
        when.it_value.tv_sec = due / NsPerSecond;
        when.it_value.tv_nsec = due % NsPerSecond;
    }
    ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

}  // namespace ostrel::testsupport
