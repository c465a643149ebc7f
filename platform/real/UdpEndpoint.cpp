#include "platform/real/UdpEndpoint.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/errqueue.h>
#endif

namespace ostrel {

namespace {

constexpr int HighestPort = 0xFFFF;
// Room for the largest UDP payload.
constexpr std::size_t MaxDatagram = 65536;
// Room for a whole window of large blocks even when the loop comes late
// (the kernel caps it at net.core.rmem_max); the default holds about 90
// datagrams of 1.5 KB, a burst of 64 and little more.
constexpr int ReceiveBufferBytes = 1024 * 1024;

#ifdef MSG_NOSIGNAL
constexpr int SendFlags = MSG_NOSIGNAL;
#else
constexpr int SendFlags = 0;
#endif

// The receive batch of a thread, shared by its sockets: a buffer per
// datagram, each datagram copied out into its own string at once, and on
// Linux the headers that point the kernel at them. Made on first use; the
// buffers are touched only as far as datagrams reach. The headers are set
// up once: a call restores only what the kernel wrote into the entries it
// filled, where setting up all of them would cost more than the lock-step
// call's one datagram.
struct ReceiveBatch {
    static constexpr std::size_t Size = UdpEndpoint::BatchSize;

    ReceiveBatch()
        : buffers(std::make_unique_for_overwrite<char[]>(MaxDatagram * Size))
    {
#ifdef __linux__
        for (std::size_t i = 0; i < Size; ++i) {
            parts[i] = iovec{Slot(i), MaxDatagram};
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_iov = &parts[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            Restore(i);
        }
#endif
    }

    char* Slot(std::size_t index)
    {
        return buffers.get() + index * MaxDatagram;
    }

#ifdef __linux__
    void Restore(std::size_t index)
    {
        headers[index].msg_hdr.msg_namelen = sizeof senders[index];
    }

    std::array<mmsghdr, Size> headers{};
    std::array<iovec, Size> parts{};
    std::array<sockaddr_storage, Size> senders{};
#endif
    std::unique_ptr<char[]> buffers;
};

ReceiveBatch& ThisThreadsBatch()
{
    thread_local std::unique_ptr<ReceiveBatch> batch;
    if (!batch) {
        batch = std::make_unique<ReceiveBatch>();
    }
    return *batch;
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

int PortOf(const sockaddr_storage& address)
{
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                                               : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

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

UdpEndpoint::UdpEndpoint()
{
    senderText_.reserve(INET6_ADDRSTRLEN);
}

UdpEndpoint::~UdpEndpoint()
{
    Close();
}

int UdpEndpoint::Bind(int port, const std::string& familyHint)
{
    Close();
    if (port < 0 || port > HighestPort) {
        return EINVAL;
    }
    // Any address of the family; the IPv6 one dual stack, so that an IPv4
    // peer reached through a mapped address works.
    const bool ipv6 = AddressText::IsIPv6Literal(familyHint);
    const char* any = ipv6 ? "::" : "0.0.0.0";
    return Open(*AddressText::Parse(any, port), ipv6);
}

int UdpEndpoint::BindAt(const std::string& localAddress, int port)
{
    Close();
    if (port < 0 || port > HighestPort) {
        return EINVAL;
    }
    const std::optional<SocketAddress> local = AddressText::Parse(localAddress, port);
    if (!local) {
        return EADDRNOTAVAIL;
    }
    // Only the unspecified IPv6 address also takes IPv4 peers; a named
    // IPv6 address is that address alone.
    const bool dualStack = local->Family() == AF_INET6 && AddressText::Canonical(localAddress) == "::";
    return Open(*local, dualStack);
}

int UdpEndpoint::Open(const SocketAddress& local, bool dualStack)
{
    const int family = local.Family();
    const int fd = ::socket(family, SOCK_DGRAM, 0);
    if (fd < 0) {
        return errno;
    }
    if (family == AF_INET6) {
        const int v6only = dualStack ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (::bind(fd, local.Raw(), local.length) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    return TakeOver(fd, family);
}

int UdpEndpoint::Adopt(int fd)
{
    Close();
    if (fd < 0) {
        return EBADF;
    }
    int type = 0;
    socklen_t typeLength = sizeof type;
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    const bool udp = ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0 &&
        (bound.ss_family == AF_INET || bound.ss_family == AF_INET6);
    if (!udp) {
        ::close(fd);
        return ENOTSOCK;
    }
    return TakeOver(fd, bound.ss_family);
}

int UdpEndpoint::TakeOver(int fd, int family)
{
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
    KeepIcmpAnswers(fd, family);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (!MakeNonBlocking(fd) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    family_ = family;
    port_ = PortOf(bound);
    ApplyHopLimit();
    return 0;
}

void UdpEndpoint::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    destinationPort_ = -1;
    destinationText_.clear();
    unreachable_.clear();
}

void UdpEndpoint::SetHopLimit(int hops)
{
    hops_ = hops;
    ApplyHopLimit();
}

void UdpEndpoint::ApplyHopLimit()
{
    if (fd_ < 0 || hops_ == 0) {
        return;
    }
    // An out-of-range value is refused by the system and the default stays.
    ::setsockopt(fd_, IPPROTO_IP, IP_TTL, &hops_, sizeof hops_);
    if (family_ == AF_INET6) {
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops_, sizeof hops_);
    }
}

int UdpEndpoint::Send(const Datagram& datagram)
{
    if (fd_ < 0) {
        return 0;  // closed or never bound: nothing to send from
    }
    int error = 0;
    const SocketAddress* to = Destination(datagram, error);
    if (to == nullptr) {
        return error;
    }
    ssize_t sent;
    do {
        sent = ::sendto(fd_, datagram.Data.data(), datagram.Data.size(), SendFlags, to->Raw(), to->length);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? Judge(errno) : 0;
}

int UdpEndpoint::SendBatch(const std::vector<Datagram>& datagrams)
{
#ifdef __linux__
    std::array<mmsghdr, BatchSize> headers{};
    std::array<iovec, BatchSize> parts{};
    std::size_t next = 0;
    while (fd_ >= 0 && next < datagrams.size()) {
        // A batch goes to one destination, the usual case (a window to one
        // peer); another destination starts the next batch.
        int error = 0;
        const SocketAddress* to = Destination(datagrams[next], error);
        if (to == nullptr) {
            return error;
        }
        std::size_t count = 0;
        while (next + count < datagrams.size() && count < BatchSize) {
            const Datagram& datagram = datagrams[next + count];
            if (count > 0 && (datagram.Port != destinationPort_ || datagram.Address != destinationText_)) {
                break;
            }
            parts[count] = iovec{const_cast<char*>(datagram.Data.data()), datagram.Data.size()};
            headers[count].msg_hdr = msghdr{};
            headers[count].msg_hdr.msg_name = const_cast<sockaddr*>(to->Raw());
            headers[count].msg_hdr.msg_namelen = to->length;
            headers[count].msg_hdr.msg_iov = &parts[count];
            headers[count].msg_hdr.msg_iovlen = 1;
            ++count;
        }
        int sent;
        do {
            sent = ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(count), SendFlags);
        } while (sent < 0 && errno == EINTR);
        if (sent < 0) {
            if (const int lasting = Judge(errno); lasting != 0) {
                return lasting;
            }
            sent = 1;  // that one is lost, or news came first: go on after it
        }
        next += static_cast<std::size_t>(sent);
    }
    return 0;
#else
    for (const Datagram& datagram : datagrams) {
        if (const int error = Send(datagram); error != 0) {
            return error;
        }
    }
    return 0;
#endif
}

int UdpEndpoint::Judge(int error)
{
    if (IsIcmpNews(error)) {
        DrainErrorQueue();
        return 0;
    }
    return LostQuietly(error) ? 0 : error;
}

const SocketAddress* UdpEndpoint::Destination(const Datagram& datagram, int& error)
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

int UdpEndpoint::Receive(std::deque<Datagram>& into, std::size_t most)
{
    if (fd_ < 0 || most == 0) {
        return 0;
    }
    most = std::min(most, BatchSize);
    ReceiveBatch& batch = ThisThreadsBatch();
#ifdef __linux__
    int got;
    do {
        got = ::recvmmsg(fd_, batch.headers.data(), static_cast<unsigned>(most), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : Judge(errno);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
        const mmsghdr& header = batch.headers[i];
        AddReceived(into, batch.senders[i], header.msg_hdr.msg_namelen, batch.Slot(i), header.msg_len);
        batch.Restore(i);
    }
    return 0;
#else
    for (std::size_t i = 0; i < most; ++i) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        ssize_t got;
        do {
            got = ::recvfrom(fd_, batch.Slot(0), MaxDatagram, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : Judge(errno);
        }
        AddReceived(into, from, fromLength, batch.Slot(0), static_cast<std::size_t>(got));
    }
    return 0;
#endif
}

void UdpEndpoint::AddReceived(std::deque<Datagram>& into, const sockaddr_storage& from, socklen_t fromLength,
                              const char* bytes, std::size_t length)
{
    Datagram& datagram = into.emplace_back();
    datagram.Address = SenderText(from, fromLength);
    datagram.Port = PortOf(from);
    datagram.Data.assign(bytes, length);
}

const std::string& UdpEndpoint::SenderText(const sockaddr_storage& sender, socklen_t length)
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

void UdpEndpoint::DrainErrorQueue()
{
#ifdef IP_RECVERR
    for (std::size_t taken = 0; taken < BatchSize; ++taken) {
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
                unreachable_.emplace_back(std::string(SenderText(about, message.msg_namelen)), PortOf(about));
            }
        }
    }
#endif
}

}  // namespace ostrel
