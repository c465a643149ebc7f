#pragma once
// A UDPSocket's driver over a non-blocking POSIX socket on Qt's event loop,
// for sockets made on a thread that runs one (the I/O thread has drivers
// of its own, IoSocketDriver). A QSocketNotifier watches for datagrams; each
// one is taken into a one-slot queue and announced; if the handler leaves it
// unread, the notifier pauses until it is read, so each datagram is
// announced exactly once and an unread one does not spin the loop. One
// wake-up announces every datagram that is already waiting, up to a bound,
// including the answer to what a handler has just sent. Errors of sends and
// the send-complete notice are raised from a timer or just before the next
// datagram is announced, never from inside Send; the notice timer is armed
// at most once per period, not per datagram.

#include "platform/Backend.h"
#include "platform/real/PendingNotices.h"
#include "platform/real/UdpEndpoint.h"

#include <QBasicTimer>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace ostrel {

class RealSocketDriver final : public QObject, public SocketDriver {
public:
    explicit RealSocketDriver(SocketEvents events);
    ~RealSocketDriver() override;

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

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int Bound(int result);
    void Readable();
    void Listen(bool on);
    std::optional<Datagram> ReceiveNow();
    // After a call on the endpoint: its error (0: none) and the ICMP news
    // it gathered become notices.
    void TakeNews(int error);
    void ScheduleNotices(int delayMs);
    // Both deliver the pending notices; false when a handler closed or
    // destroyed the socket.
    bool DeliverPendingFirst();
    bool DeliverPending();

    SocketEvents events_;
    UdpEndpoint endpoint_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<Datagram> waiting_;
    bool listening_ = false;

    QBasicTimer notifyTimer_;
    int noticeDelayMs_ = 0;
    PendingNotices pending_;
    // Expires with this driver: a handler that destroyed it is seen through
    // a weak reference taken before the call.
    std::shared_ptr<const bool> life_;
};

}  // namespace ostrel
