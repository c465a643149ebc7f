#include "platform/real/RealSocketDriver.h"

#include "platform/real/ShortTimeSlice.h"

#include <QSocketNotifier>
#include <QTimerEvent>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/errqueue.h>
#endif
#include <utility>

namespace ostrel {

namespace {

constexpr int HighestPort = 0xFFFF;
// Send-complete notices wait this long for a reply to arrive, which then
// carries them: an event-loop pass of their own for every datagram would
// cost more than the datagram. Longer than nearly any round trip, so that
// on a slow link too the reply carries them; the timer is not stopped when
// one does, and fires at most once per period.
constexpr int SendCompleteDelayMs = 50;
// In lock-step the answer to what a handler sent is often back by the time
// the handler returns (on a busy machine the peer runs in between), so one
// wake-up takes every datagram already waiting, up to this many, before the
// event loop gets its turn again.
constexpr int MostAnnouncedPerWakeUp = 64;
// Room for the largest UDP payload.
constexpr std::size_t MaxDatagram = 65536;

#ifdef MSG_NOSIGNAL
constexpr int SendFlags = MSG_NOSIGNAL;
#else
constexpr int SendFlags = 0;
#endif

// Bound sockets of this process; spinning for an answer pays only when
// there is one.
std::atomic<int> openSockets{0};

// One receive buffer serves every socket of the thread: a datagram is
// copied out of it into its own string at once.
std::array<char, MaxDatagram>& ReceiveBuffer()
{
    thread_local std::array<char, MaxDatagram> buffer;
    return buffer;
}

bool MakeNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// The same address as IPv4-mapped IPv6, for sending to an IPv4 peer from an
// IPv6 socket.
SocketAddress MappedToIPv6(const SocketAddress& v4address)
{
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&v4address.storage);
    SocketAddress mapped;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&mapped.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = v4->sin_port;
    v6->sin6_addr.s6_addr[10] = 0xFF;
    v6->sin6_addr.s6_addr[11] = 0xFF;
    std::memcpy(v6->sin6_addr.s6_addr + 12, &v4->sin_addr, sizeof v4->sin_addr);
    mapped.length = sizeof(sockaddr_in6);
    return mapped;
}

constexpr int ReceiveBufferBytes = 1024 * 1024;

// A full send buffer or a momentary lack of memory loses the datagram, as
// the network itself may; the protocol's retransmission covers both.
bool LostQuietly(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

// An ICMP answer to an earlier datagram, reported by the next call on the
// socket: news about a peer, not a failure of the socket.
bool IsIcmpNews(int error)
{
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH;
}

// Asks the kernel to keep ICMP answers to this socket's datagrams, with the
// address each one was about, for DrainErrorQueue (Linux). Elsewhere an
// unconnected socket does not hear of them.
void KeepIcmpAnswers(int fd, int family)
{
#ifdef IP_RECVERR
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    }
#else
    (void)fd;
    (void)family;
#endif
}

}  // namespace

RealSocketDriver::RealSocketDriver(SocketEvents events)
    : events_(std::move(events))
    , life_(std::make_shared<const bool>(true))
{
    senderText_.reserve(INET6_ADDRSTRLEN);
}

RealSocketDriver::~RealSocketDriver()
{
    Close();
}

int RealSocketDriver::Bind(int port, const std::string& familyHint)
{
    if (port < 0 || port > HighestPort) {
        Close();
        return EINVAL;
    }
    // Any address of the family; the IPv6 one dual stack, so that an IPv4
    // peer reached through a mapped address works.
    const bool ipv6 = AddressText::IsIPv6Literal(familyHint);
    const std::optional<SocketAddress> any = AddressText::Parse(ipv6 ? UnspecifiedIPv6 : UnspecifiedIPv4, port);
    return BindLocal(*any, ipv6);
}

int RealSocketDriver::BindAt(const std::string& localAddress, int port)
{
    if (port < 0 || port > HighestPort) {
        Close();
        return EINVAL;
    }
    const std::optional<SocketAddress> local = AddressText::Parse(localAddress, port);
    if (!local) {
        Close();
        return EADDRNOTAVAIL;
    }
    // Only the unspecified IPv6 address also takes IPv4 peers; a named
    // IPv6 address is that address alone.
    const bool dualStack = local->Family() == AF_INET6 && AddressText::Canonical(localAddress) == UnspecifiedIPv6;
    return BindLocal(*local, dualStack);
}

int RealSocketDriver::BindLocal(const SocketAddress& local, bool dualStack)
{
    Close();
    const int family = local.Family();
    const int fd = ::socket(family, SOCK_DGRAM, 0);
    if (fd < 0) {
        return errno;
    }
    if (family == AF_INET6) {
        const int v6only = dualStack ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (!Prepare(fd, family) || ::bind(fd, local.Raw(), local.length) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return TakeBound(fd);
}

int RealSocketDriver::Adopt(int fd)
{
    Close();
    // Only a bound UDP socket of either IP family will do.
    int type = 0;
    socklen_t typeLength = sizeof type;
    SocketAddress bound;
    bound.length = sizeof bound.storage;
    const bool udp = ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound.storage), &bound.length) == 0 &&
        (bound.Family() == AF_INET || bound.Family() == AF_INET6);
    if (!udp || !Prepare(fd, bound.Family())) {
        ::close(fd);
        return ENOTSOCK;
    }
    return TakeBound(fd);
}

bool RealSocketDriver::Prepare(int fd, int family)
{
    // Room for a whole window of large blocks even when the event loop
    // comes late (the kernel caps it at net.core.rmem_max); the default
    // holds about 90 datagrams of 1.5 KB, a burst of 64 and little more.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    KeepIcmpAnswers(fd, family);
    return MakeNonBlocking(fd);
}

int RealSocketDriver::TakeBound(int fd)
{
    SocketAddress bound;
    bound.length = sizeof bound.storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound.storage), &bound.length) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    const int family = bound.Family();
    fd_ = fd;
    ++openSockets;
    family_ = family;
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound.storage)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&bound.storage)->sin_port);
    ApplyHopLimit();
    // This thread now answers a peer block by block.
    ShortTimeSlice::ForThisThread(true);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RealSocketDriver::Readable);
    listening_ = true;
    return 0;
}

void RealSocketDriver::SetHopLimit(int hops)
{
    hops_ = hops;
    ApplyHopLimit();
}

void RealSocketDriver::ApplyHopLimit()
{
    if (fd_ < 0) {
        return;
    }
    // An out-of-range value is refused by the system and the default stays.
    ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &hops_, sizeof hops_);
    if (family_ == AF_INET6) {
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops_, sizeof hops_);
    }
}

void RealSocketDriver::Send(const Datagram& datagram)
{
    if (fd_ < 0) {
        return;  // closed or never bound: nothing to send from
    }
    int unreachable = 0;
    const SocketAddress* to = Destination(datagram, unreachable);
    if (to == nullptr) {
        RaiseLater(unreachable);
        return;
    }
    ssize_t sent;
    do {
        sent = ::sendto(fd_, datagram.Data.data(), datagram.Data.size(), SendFlags, to->Raw(), to->length);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && IsIcmpNews(errno)) {
        DrainErrorQueue();  // the answer to an earlier datagram; this one may go again
    } else if (sent < 0 && !LostQuietly(errno)) {
        RaiseLater(errno);
        return;
    }
    pendingSendComplete_ = true;
    ScheduleNotices(SendCompleteDelayMs);
    replyWait_.Sent();
}

const SocketAddress* RealSocketDriver::Destination(const Datagram& datagram, int& error)
{
    if (datagram.Port == destinationPort_ && datagram.Address == destinationText_) {
        return &destination_;
    }
    std::optional<SocketAddress> parsed = AddressText::Parse(datagram.Address, datagram.Port);
    if (!parsed) {
        error = EINVAL;  // not a numeric address, or no valid port
        return nullptr;
    }
    if (parsed->Family() != family_) {
        if (family_ != AF_INET6) {
            error = EAFNOSUPPORT;  // an IPv4 socket cannot reach an IPv6 peer
            return nullptr;
        }
        parsed = MappedToIPv6(*parsed);
    }
    destination_ = *parsed;
    destinationText_ = datagram.Address;
    destinationPort_ = datagram.Port;
    return &destination_;
}

std::optional<Datagram> RealSocketDriver::Receive()
{
    if (!waiting_) {
        return ReceiveNow();
    }
    std::optional<Datagram> next = std::move(waiting_);
    waiting_.reset();
    if (!listening_) {
        Listen(true);
    }
    return next;
}

void RealSocketDriver::Readable()
{
    if (waiting_) {
        return;
    }
    // The handler may close or destroy this socket.
    const std::weak_ptr<const bool> alive = life_;
    const int fd = fd_;
    for (int announced = 0; announced < MostAnnouncedPerWakeUp; ++announced) {
        // Notices of earlier sends go first, so that they keep their order
        // with the reply; in lock-step this is where they are usually
        // delivered.
        if (!DeliverPendingFirst()) {
            return;
        }
        if (announced > 0) {
            replyWait_.Await(fd_, openSockets == 1);
        }
        waiting_ = ReceiveNow();
        if (!waiting_) {
            return;
        }
        replyWait_.Arrived();
        const std::function<void()> notify = events_.dataAvailable;
        if (notify) {
            notify();
        }
        if (alive.expired()) {
            return;
        }
        // Short slices while the thread answers datagram by datagram, the
        // default ones while it takes in a burst.
        ShortTimeSlice::ForThisThread(replyWait_.Handled());
        // Left unread, the datagram would keep the level-triggered notifier
        // firing: stop listening until it is read. Toggling the notifier
        // costs the event loop a wake-up, so the usual path, read at once,
        // keeps it.
        if (waiting_) {
            if (listening_) {
                Listen(false);
            }
            return;
        }
        if (fd_ != fd || !listening_) {
            return;  // closed, rebound or failed inside the handler
        }
    }
}

void RealSocketDriver::Listen(bool on)
{
    listening_ = on;
    if (notifier_) {
        notifier_->setEnabled(on);
    }
}

std::optional<Datagram> RealSocketDriver::ReceiveNow()
{
    if (fd_ < 0) {
        return std::nullopt;
    }
    std::array<char, MaxDatagram>& buffer = ReceiveBuffer();
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t got;
    do {
        got = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (IsIcmpNews(errno)) {
            DrainErrorQueue();
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // A lasting failure would keep the notifier firing; report it
            // once and stop listening.
            Listen(false);
            RaiseLater(errno);
        }
        return std::nullopt;
    }
    Datagram datagram;
    datagram.Address = SenderText(from, fromLength);
    datagram.Port = ntohs(from.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&from)->sin6_port
                                                     : reinterpret_cast<const sockaddr_in*>(&from)->sin_port);
    datagram.Data.assign(buffer.data(), static_cast<std::size_t>(got));
    return datagram;
}

const std::string& RealSocketDriver::SenderText(const sockaddr_storage& sender, socklen_t length)
{
    // Ports differ between a peer's datagrams and are compared apart, so the
    // cache compares the address alone.
    sockaddr_storage key = sender;
    if (key.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6*>(&key)->sin6_port = 0;
    } else {
        reinterpret_cast<sockaddr_in*>(&key)->sin_port = 0;
    }
    if (length != senderLength_ || std::memcmp(&key, &sender_, length) != 0) {
        sender_ = key;
        senderLength_ = length;
        senderText_ = AddressText::Format(reinterpret_cast<const sockaddr*>(&key));
    }
    return senderText_;
}

void RealSocketDriver::Close()
{
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        --openSockets;
    }
    waiting_.reset();
    notifyTimer_.stop();
    pendingErrors_.clear();
    pendingUnreachable_.clear();
    pendingSendComplete_ = false;
    destinationPort_ = -1;
    destinationText_.clear();
}

void RealSocketDriver::DrainErrorQueue()
{
#ifdef IP_RECVERR
    for (int taken = 0; taken < MostAnnouncedPerWakeUp; ++taken) {
        sockaddr_storage about{};
        char payload[1];
        iovec io{payload, sizeof payload};
        alignas(cmsghdr) char control[512];
        msghdr message{};
        message.msg_name = &about;
        message.msg_namelen = sizeof about;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            break;
        }
        for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
            const bool icmp = (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_RECVERR) ||
                (part->cmsg_level == IPPROTO_IPV6 && part->cmsg_type == IPV6_RECVERR);
            sock_extended_err error{};
            if (icmp) {
                std::memcpy(&error, CMSG_DATA(part), sizeof error);
            }
            // The message names the datagram's destination: the peer whose
            // computer says that nothing listens there.
            if (icmp && error.ee_errno == ECONNREFUSED) {
                const int port =
                    ntohs(about.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&about)->sin6_port
                                                      : reinterpret_cast<const sockaddr_in*>(&about)->sin_port);
                pendingUnreachable_.emplace_back(std::string(SenderText(about, message.msg_namelen)), port);
            }
        }
    }
    if (!pendingUnreachable_.empty()) {
        ScheduleNotices(0);
    }
#endif
}

void RealSocketDriver::RaiseLater(int errorCode)
{
    pendingErrors_.push_back(errorCode);
    ScheduleNotices(0);
}

void RealSocketDriver::ScheduleNotices(int delayMs)
{
    if (!notifyTimer_.isActive() || delayMs < noticeDelayMs_) {
        notifyTimer_.start(delayMs, Qt::PreciseTimer, this);
        noticeDelayMs_ = delayMs;
    }
}

void RealSocketDriver::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != notifyTimer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    notifyTimer_.stop();
    DeliverPending();
}

bool RealSocketDriver::DeliverPendingFirst()
{
    if (pendingErrors_.empty() && pendingUnreachable_.empty() && !pendingSendComplete_) {
        return true;
    }
    return DeliverPending();
}

bool RealSocketDriver::DeliverPending()
{
    // Each handler may close or destroy this socket. Closing clears what is
    // pending.
    const std::weak_ptr<const bool> alive = life_;
    while (!pendingErrors_.empty()) {
        const int code = pendingErrors_.front();
        pendingErrors_.erase(pendingErrors_.begin());
        const std::function<void(int)> notify = events_.error;
        if (notify) {
            notify(code);
        }
        if (alive.expired()) {
            return false;
        }
    }
    while (!pendingUnreachable_.empty()) {
        const auto [address, port] = pendingUnreachable_.front();
        pendingUnreachable_.erase(pendingUnreachable_.begin());
        const auto notify = events_.unreachable;
        if (notify) {
            notify(address, port);
        }
        if (alive.expired()) {
            return false;
        }
    }
    if (pendingSendComplete_) {
        pendingSendComplete_ = false;
        const std::function<void()> notify = events_.sendComplete;
        if (notify) {
            notify();
        }
        if (alive.expired()) {
            return false;
        }
    }
    return fd_ >= 0;
}

}  // namespace ostrel
