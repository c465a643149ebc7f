#pragma once
// The production backend: timers and sockets on Qt's event loop (a
// QCoreApplication must exist before they are used), the host's resolver and
// a generator seeded from the system's entropy source. Transfers handed to
// its TransferLoop run on the I/O thread instead (IoLoop, IoBackend).

#include "platform/Backend.h"

#include "platform/real/RandomSource.h"

namespace ostrel {

class RealBackend final : public Backend {
public:
    static RealBackend& Instance();
    // Makes the real backend the current one; what a program does first.
    static void Install();

    std::unique_ptr<TimerDriver> MakeTimer(std::function<void()> onExpiry) override;
    std::unique_ptr<SocketDriver> MakeSocket(SocketEvents events) override;
    std::string LookupIPAddress(const std::string& host) override;
    // Names go to the resolver on a worker thread; the answer comes back as
    // an event of the application's event loop.
    std::optional<std::string> LookupIPAddressLater(const std::string& host,
                                                    std::function<void(std::string)> done) override;
    // The I/O thread's loop.
    TaskLoop& TransferLoop() override;
    // As an event of the application's event loop.
    void PostToOwnThread(std::function<void()> task) override;
    int RandomInRange(int low, int high) override;

private:
    RealBackend();

    RandomSource random_;
};

}  // namespace ostrel
