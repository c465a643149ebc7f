#include "platform/real/RealBackend.h"

#include "platform/AddressText.h"
#include "platform/ProcessSignals.h"
#include "platform/real/HostLookup.h"
#include "platform/real/IoLoop.h"
#include "platform/real/IoLoopPool.h"
#include "platform/real/RealSocketDriver.h"
#include "platform/real/RealTimerDriver.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <thread>
#include <utility>

namespace ostrel {

namespace {

// Where other threads hand work to the event loop (the resolver threads'
// answers, PostToOwnThread). Closed when
// the application object goes, so that a thread a hung resolver held past
// quitting drops its answer instead of posting it to nobody. Never freed:
// such a thread may still take the lock while the program ends.
struct AnswerChannel {
    std::mutex mutex;
    QCoreApplication* application = nullptr;
};

AnswerChannel& Channel()
{
    static auto* channel = new AnswerChannel;
    return *channel;
}

void OpenAnswerChannel(QCoreApplication* application)
{
    AnswerChannel& channel = Channel();
    const std::lock_guard<std::mutex> lock(channel.mutex);
    if (channel.application == application) {
        return;
    }
    channel.application = application;
    QObject::connect(application, &QObject::destroyed, [] {
        const std::lock_guard<std::mutex> closing(Channel().mutex);
        Channel().application = nullptr;
    });
}

// From any thread: `task` as an event of the application's loop, unless
// the application has gone.
void PostThroughChannel(std::function<void()> task)
{
    AnswerChannel& channel = Channel();
    const std::lock_guard<std::mutex> lock(channel.mutex);
    if (channel.application != nullptr) {
        QMetaObject::invokeMethod(channel.application, std::move(task), Qt::QueuedConnection);
    }
}

}  // namespace

RealBackend& RealBackend::Instance()
{
    static RealBackend instance;
    return instance;
}

void RealBackend::Install()
{
    Backend::Install(&Instance());
}

RealBackend::RealBackend()
{
    ProcessSignals::IgnoreFatalWriteSignals();
}

std::unique_ptr<TimerDriver> RealBackend::MakeTimer(std::function<void()> onExpiry)
{
    return std::make_unique<RealTimerDriver>(std::move(onExpiry));
}

std::unique_ptr<SocketDriver> RealBackend::MakeSocket(SocketEvents events)
{
    return std::make_unique<RealSocketDriver>(std::move(events));
}

std::string RealBackend::LookupIPAddress(const std::string& host)
{
    return HostLookup::LookUp(host);
}

std::optional<std::string> RealBackend::LookupIPAddressLater(const std::string& host,
                                                             std::function<void(std::string)> done)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!AddressText::Canonical(host).empty() || application == nullptr) {
        return LookupIPAddress(host);  // at hand, or no event loop to answer on
    }
    OpenAnswerChannel(application);
    // A thread of its own for each name: a resolver that hangs on one name
    // delays no other window's lookup, and the thread is let go of, so that
    // quitting never waits for it.
    std::thread([host, done = std::move(done)]() mutable {
        std::string resolved = HostLookup::LookUp(host);
        PostThroughChannel([done = std::move(done), resolved = std::move(resolved)] { done(resolved); });
    }).detach();
    return std::nullopt;
}

void RealBackend::PostToOwnThread(std::function<void()> task)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        OpenAnswerChannel(application);
    }
    PostThroughChannel(std::move(task));
}

int RealBackend::RandomInRange(int low, int high)
{
    return random_.InRange(low, high);
}

TaskLoop& RealBackend::TransferLoop()
{
    return IoLoopPool::ForProcess().ForNextTransfer();
}

}  // namespace ostrel
