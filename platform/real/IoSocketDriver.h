#pragma once
// A UDPSocket's driver on the I/O thread. When the socket can be read, one
// system call takes in every datagram waiting, up to a batch (recvmmsg), and
// each is announced in turn; one the handler leaves unread pauses the
// socket until it is read, so each datagram is announced exactly once and an
// unread one does not spin the loop. A batch of datagrams goes out in one
// call (sendmmsg). Errors and ICMP news are told as a task of the loop after
// the call that learned them; the send-complete notice rides on the next
// wake-up for a datagram, or a timer armed at most once per period.

#include "platform/Backend.h"
#include "platform/real/PendingNotices.h"
#include "platform/real/UdpEndpoint.h"

#include <deque>
#include <memory>

namespace ostrel {

class IoLoop;

class IoSocketDriver final : public SocketDriver {
public:
    IoSocketDriver(IoLoop& loop, SocketEvents events);
    ~IoSocketDriver() override;

    int Bind(int port, const std::string& familyHint) override;
    int BindAt(const std::string& localAddress, int port) override;
    int Adopt(int fd) override;
    bool IsBound() const override { return endpoint_.IsOpen(); }
    int BoundPort() const override { return endpoint_.Port(); }
    void SetHopLimit(int hops) override { endpoint_.SetHopLimit(hops); }
    void Send(const Datagram& datagram) override;
    void SendBatch(const std::vector<Datagram>& datagrams) override;
    std::optional<Datagram> Receive() override;
    void Close() override;

private:
    int Listen(int result);
    void Readable();
    // Announces the datagrams taken in, until one is left unread.
    void Announce();
    void Pause(bool paused);
    // After a send: its error (0: none) and the ICMP news it gathered
    // become notices.
    void TakeSendNews(int error);
    // Takes in at most `most` datagrams; a failure and news become notices.
    void TakeIn(std::size_t most);
    void ScheduleUrgent();
    // False when a handler closed or destroyed the socket.
    bool DeliverNotices();

    IoLoop& loop_;
    SocketEvents events_;
    UdpEndpoint endpoint_;
    std::deque<Datagram> received_;
    bool frontAnnounced_ = false;  // the first of received_ was announced and is unread
    bool paused_ = false;
    PendingNotices pending_;
    bool urgentScheduled_ = false;
    int noticeTimer_;
    bool noticeTimerArmed_ = false;
    // Expires with this driver: a handler that destroyed it is seen through
    // a weak reference taken before the call.
    std::shared_ptr<const bool> life_;
};

}  // namespace ostrel
