#include "platform/real/IoBackend.h"

#include "platform/AddressText.h"
#include "platform/real/HostLookup.h"
#include "platform/real/IoLoop.h"
#include "platform/real/IoSocketDriver.h"
#include "platform/real/IoTimerDriver.h"

#include <thread>
#include <utility>

namespace ostrel {

IoBackend::IoBackend(IoLoop& loop)
    : loop_(loop)
{
}

std::unique_ptr<TimerDriver> IoBackend::MakeTimer(std::function<void()> onExpiry)
{
    return std::make_unique<IoTimerDriver>(loop_, std::move(onExpiry));
}

std::unique_ptr<SocketDriver> IoBackend::MakeSocket(SocketEvents events)
{
    return std::make_unique<IoSocketDriver>(loop_, std::move(events));
}

std::string IoBackend::LookupIPAddress(const std::string& host)
{
    return HostLookup::LookUp(host);
}

std::optional<std::string> IoBackend::LookupIPAddressLater(const std::string& host,
                                                           std::function<void(std::string)> done)
{
    if (!AddressText::Canonical(host).empty()) {
        return LookupIPAddress(host);
    }
    // A thread of its own for each name: a resolver that hangs on one name
    // delays no other transfer, and the thread is let go of, so that
    // quitting never waits for it. The process's loop is never freed, so
    // the answer always has somewhere to go.
    std::thread([&loop = loop_, host, done = std::move(done)]() mutable {
        loop.Post([done = std::move(done), resolved = HostLookup::LookUp(host)] { done(resolved); });
    }).detach();
    return std::nullopt;
}

TaskLoop& IoBackend::TransferLoop()
{
    loop_.Claim();
    return loop_;
}

void IoBackend::PostToOwnThread(std::function<void()> task)
{
    loop_.Post(std::move(task));
}

int IoBackend::RandomInRange(int low, int high)
{
    return random_.InRange(low, high);
}

}  // namespace ostrel
