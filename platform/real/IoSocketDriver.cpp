#include "platform/real/IoSocketDriver.h"

#include "platform/real/IoLoop.h"

#include <utility>

namespace ostrel {

namespace {

// Send-complete notices wait this long for a datagram to arrive, which then
// carries them: a wake-up of their own for every datagram would cost more
// than the datagram.
constexpr std::chrono::milliseconds SendCompleteDelay{50};

}  // namespace

IoSocketDriver::IoSocketDriver(IoLoop& loop, SocketEvents events)
    : loop_(loop)
    , events_(std::move(events))
    , life_(std::make_shared<const bool>(true))
{
    noticeTimer_ = loop_.Timers().Add([this] {
        noticeTimerArmed_ = false;
        DeliverNotices();
    });
}

IoSocketDriver::~IoSocketDriver()
{
    Close();
    loop_.Timers().Remove(noticeTimer_);
}

int IoSocketDriver::Bind(int port, const std::string& familyHint)
{
    Close();
    return Listen(endpoint_.Bind(port, familyHint));
}

int IoSocketDriver::BindAt(const std::string& localAddress, int port)
{
    Close();
    return Listen(endpoint_.BindAt(localAddress, port));
}

int IoSocketDriver::Adopt(int fd)
{
    Close();
    return Listen(endpoint_.Adopt(fd));
}

int IoSocketDriver::Listen(int result)
{
    if (result == 0) {
        loop_.AddReader(endpoint_.Fd(), [this] { Readable(); });
    }
    return result;
}

void IoSocketDriver::Send(const Datagram& datagram)
{
    if (endpoint_.IsOpen()) {
        TakeSendNews(endpoint_.Send(datagram));
    }
}

void IoSocketDriver::SendBatch(const std::vector<Datagram>& datagrams)
{
    if (endpoint_.IsOpen()) {
        TakeSendNews(endpoint_.SendBatch(datagrams));
    }
}

void IoSocketDriver::TakeSendNews(int error)
{
    pending_.AddUnreachable(endpoint_.TakeUnreachable());
    if (error != 0) {
        pending_.AddError(error);
    } else {
        pending_.NoteSent();
    }
    if (pending_.Urgent()) {
        ScheduleUrgent();
    } else if (!noticeTimerArmed_) {
        noticeTimerArmed_ = true;
        loop_.Timers().Start(noticeTimer_, IoTimerQueue::Clock::now(), SendCompleteDelay, false);
    }
}

void IoSocketDriver::ScheduleUrgent()
{
    if (urgentScheduled_) {
        return;
    }
    urgentScheduled_ = true;
    loop_.Post([this, alive = std::weak_ptr<const bool>(life_)] {
        if (!alive.expired()) {
            urgentScheduled_ = false;
            DeliverNotices();
        }
    });
}

bool IoSocketDriver::DeliverNotices()
{
    return pending_.Deliver(events_, life_) && endpoint_.IsOpen();
}

void IoSocketDriver::Readable()
{
    if (frontAnnounced_) {
        Pause(true);  // left unread: wait until it is read
        return;
    }
    // Notices of earlier sends go first, so that they keep their order with
    // the reply.
    if (!pending_.Empty() && !DeliverNotices()) {
        return;
    }
    if (received_.empty()) {
        TakeIn(UdpEndpoint::BatchSize);
    }
    Announce();
}

void IoSocketDriver::TakeIn(std::size_t most)
{
    const int error = endpoint_.Receive(received_, most);
    if (error != 0) {
        Pause(true);  // a lasting failure would keep the loop waking: told once
        pending_.AddError(error);
    }
    pending_.AddUnreachable(endpoint_.TakeUnreachable());
    if (pending_.Urgent()) {
        ScheduleUrgent();
    }
}

void IoSocketDriver::Announce()
{
    // The handler may close, rebind or destroy this socket.
    const std::weak_ptr<const bool> alive = life_;
    const int fd = endpoint_.Fd();
    while (!received_.empty()) {
        frontAnnounced_ = true;
        if (const auto notify = events_.dataAvailable) {
            notify();
        }
        if (alive.expired() || endpoint_.Fd() != fd) {
            return;
        }
        if (frontAnnounced_) {
            Pause(true);
            return;
        }
    }
}

void IoSocketDriver::Pause(bool paused)
{
    if (paused_ != paused && endpoint_.IsOpen()) {
        paused_ = paused;
        loop_.PauseReader(endpoint_.Fd(), paused);
    }
}

std::optional<Datagram> IoSocketDriver::Receive()
{
    if (received_.empty()) {
        TakeIn(1);
    }
    if (received_.empty()) {
        return std::nullopt;
    }
    std::optional<Datagram> next = std::move(received_.front());
    received_.pop_front();
    frontAnnounced_ = false;
    if (paused_) {
        Pause(false);
        // What was taken in with it is no longer waiting on the socket:
        // nothing would wake the loop for it.
        if (!received_.empty()) {
            loop_.Post([this, alive = std::weak_ptr<const bool>(life_)] {
                if (!alive.expired() && !frontAnnounced_) {
                    Announce();
                }
            });
        }
    }
    return next;
}

void IoSocketDriver::Close()
{
    if (endpoint_.IsOpen()) {
        loop_.RemoveReader(endpoint_.Fd());
    }
    endpoint_.Close();
    received_.clear();
    frontAnnounced_ = false;
    paused_ = false;
    pending_.Clear();
    loop_.Timers().Stop(noticeTimer_);
    noticeTimerArmed_ = false;
}

}  // namespace ostrel
