#include "platform/real/RealSocketDriver.h"

#include <QSocketNotifier>
#include <QTimerEvent>

#include <deque>
#include <utility>

namespace ostrel {

namespace {

// Send-complete notices wait this long for a reply to arrive, which then
// carries them: an event-loop pass of their own for every datagram would
// cost more than the datagram. Longer than nearly any round trip, so that
// on a slow link too the reply carries them; the timer is not stopped when
// one does, and fires at most once per period.
constexpr int SendCompleteDelayMs = 50;
// In lock-step the answer to what a handler sent is often back by the time
// the handler returns, so one wake-up takes every datagram already waiting,
// up to this many, before the event loop gets its turn again.
constexpr int MostAnnouncedPerWakeUp = 64;

}  // namespace

RealSocketDriver::RealSocketDriver(SocketEvents events)
    : events_(std::move(events))
    , life_(std::make_shared<const bool>(true))
{
}

RealSocketDriver::~RealSocketDriver()
{
    Close();
}

int RealSocketDriver::Bind(int port, const std::string& familyHint)
{
    Close();
    return Bound(endpoint_.Bind(port, familyHint));
}

int RealSocketDriver::BindAt(const std::string& localAddress, int port)
{
    Close();
    return Bound(endpoint_.BindAt(localAddress, port));
}

int RealSocketDriver::Adopt(int fd)
{
    Close();
    return Bound(endpoint_.Adopt(fd));
}

int RealSocketDriver::Bound(int result)
{
    if (result != 0) {
        return result;
    }
    notifier_ = std::make_unique<QSocketNotifier>(endpoint_.Fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RealSocketDriver::Readable);
    listening_ = true;
    return 0;
}

void RealSocketDriver::Send(const Datagram& datagram)
{
    if (!endpoint_.IsOpen()) {
        return;  // closed or never bound: nothing to send from
    }
    TakeNews(endpoint_.Send(datagram));
}

void RealSocketDriver::SendBatch(const std::vector<Datagram>& datagrams)
{
    if (!endpoint_.IsOpen()) {
        return;
    }
    TakeNews(endpoint_.SendBatch(datagrams));
}

void RealSocketDriver::TakeNews(int error)
{
    pending_.AddUnreachable(endpoint_.TakeUnreachable());
    if (error != 0) {
        pending_.AddError(error);
    } else {
        pending_.NoteSent();
    }
    ScheduleNotices(pending_.Urgent() ? 0 : SendCompleteDelayMs);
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
    const int fd = endpoint_.Fd();
    for (int announced = 0; announced < MostAnnouncedPerWakeUp; ++announced) {
        // Notices of earlier sends go first, so that they keep their order
        // with the reply; in lock-step this is where they are usually
        // delivered.
        if (!DeliverPendingFirst()) {
            return;
        }
        waiting_ = ReceiveNow();
        if (!waiting_) {
            return;
        }
        if (const auto notify = events_.dataAvailable) {
            notify();
        }
        if (alive.expired()) {
            return;
        }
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
        if (endpoint_.Fd() != fd || !listening_) {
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
    std::deque<Datagram> one;
    const int error = endpoint_.Receive(one, 1);
    pending_.AddUnreachable(endpoint_.TakeUnreachable());
    if (error != 0) {
        // A lasting failure would keep the notifier firing; report it once
        // and stop listening.
        Listen(false);
        pending_.AddError(error);
    }
    if (pending_.Urgent()) {
        ScheduleNotices(0);
    }
    if (one.empty()) {
        return std::nullopt;
    }
    return std::move(one.front());
}

void RealSocketDriver::Close()
{
    notifier_.reset();
    endpoint_.Close();
    waiting_.reset();
    notifyTimer_.stop();
    pending_.Clear();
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
    return pending_.Empty() || DeliverPending();
}

bool RealSocketDriver::DeliverPending()
{
    return pending_.Deliver(events_, life_) && endpoint_.IsOpen();
}

}  // namespace ostrel
