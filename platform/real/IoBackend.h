#pragma once
// The backend of the I/O thread: the timers and sockets of objects made on
// it run on its loop (IoTimerDriver, IoSocketDriver), names are looked up
// as the real backend does, and answers come back as tasks of the loop.

#include "platform/Backend.h"

#include "platform/real/RandomSource.h"

namespace ostrel {

class IoLoop;

class IoBackend final : public Backend {
public:
    explicit IoBackend(IoLoop& loop);

    std::unique_ptr<TimerDriver> MakeTimer(std::function<void()> onExpiry) override;
    std::unique_ptr<SocketDriver> MakeSocket(SocketEvents events) override;
    std::string LookupIPAddress(const std::string& host) override;
    // Names go to the resolver on a thread of their own; the answer comes
    // back as a task of the loop.
    std::optional<std::string> LookupIPAddressLater(const std::string& host,
                                                    std::function<void(std::string)> done) override;
    TaskLoop& TransferLoop() override;
    void PostToOwnThread(std::function<void()> task) override;
    int RandomInRange(int low, int high) override;

private:
    IoLoop& loop_;
    RandomSource random_;
};

}  // namespace ostrel
