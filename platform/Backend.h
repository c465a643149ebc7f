#pragma once
// The seam between Ostrel's platform classes (Timer, UDPSocket, name lookup,
// random numbers) and what drives them. Programs install the real backend
// (Qt's event loop, OS sockets, the host's resolver) where they start; tests
// install a simulated one (virtual clock, in-memory network, name table) for
// as long as it lives. Objects keep the backend that was current when they
// were made.

#include "platform/Datagram.h"
#include "platform/TaskLoop.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// Drives one Timer. The owner's callback runs on the event loop, never from
// inside Start or Stop.
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    // Starts a full period from now; a running timer is restarted.
    virtual void Start(int periodMs, bool repeating) = 0;
    // Starts a single expiry `delayUs` microseconds from now, for a sender
    // that paces its packets by a round trip, well under a millisecond on a
    // local network. By default the delay is rounded up to whole
    // milliseconds.
    virtual void StartOnceUs(std::int64_t delayUs);
    virtual void Stop() = 0;
};

// What a socket driver tells its UDPSocket. Notifications always arrive as
// later events on the event loop, never from inside a driver call, and never
// after Close.
struct SocketEvents {
    std::function<void()> dataAvailable;  // once per received datagram waiting
    std::function<void(int)> error;       // OS error number
    std::function<void()> sendComplete;   // after a write
    // The computer at the address answered a datagram sent to it that
    // nothing listens on that port (ICMP port unreachable). Not a failure
    // of the socket: a device may start its server moments later.
    std::function<void(const std::string& address, int port)> unreachable;
};

// Drives one UDPSocket.
class SocketDriver {
public:
    static constexpr const char* UnspecifiedIPv4 = "0.0.0.0";
    static constexpr const char* UnspecifiedIPv6 = "::";

    virtual ~SocketDriver() = default;
    // Binds the local port (0: any) in the address family of familyHint (an
    // IPv6 address text selects IPv6, anything else IPv4). Returns 0 or the OS
    // error number.
    virtual int Bind(int port, const std::string& familyHint) = 0;
    // Binds the local port (0: any) on one local address (numeric text; the
    // unspecified "::" takes IPv4 peers too, "0.0.0.0" IPv4 only), as a
    // server listens. Returns 0 or the OS error number. By default only the
    // unspecified addresses are known, as Bind in their family.
    virtual int BindAt(const std::string& localAddress, int port);
    // Takes an already bound UDP socket descriptor (from a helper that may
    // bind ports this program may not) as this driver's socket; the
    // descriptor is the driver's from then on, closed when refused.
    // Returns 0 or the OS error number; by default refused.
    virtual int Adopt(int fd);
    virtual bool IsBound() const = 0;
    virtual int BoundPort() const = 0;
    virtual void SetHopLimit(int hops) = 0;
    virtual void Send(const Datagram& datagram) = 0;
    // Sends several datagrams at once, in order (a window of blocks); a
    // driver that can hands them to the system in one call. By default, one
    // Send each.
    virtual void SendBatch(const std::vector<Datagram>& datagrams);
    // Removes and returns the next received datagram, if any.
    virtual std::optional<Datagram> Receive() = 0;
    virtual void Close() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<TimerDriver> MakeTimer(std::function<void()> onExpiry) = 0;
    virtual std::unique_ptr<SocketDriver> MakeSocket(SocketEvents events) = 0;
    // Numeric address text for a host name or literal; empty when unresolved.
    virtual std::string LookupIPAddress(const std::string& host) = 0;
    // The same without blocking the event loop on a slow resolver. An answer
    // at hand (address literals; by default everything) is returned, and
    // `done` is never called. Otherwise the result is std::nullopt and `done`
    // gets the answer later, once, as an event of its own.
    virtual std::optional<std::string> LookupIPAddressLater(const std::string& host,
                                                            std::function<void(std::string)> done);
    // Where a new transfer runs: the loop that the objects a task posted to
    // it makes belong to. The real backend gives an I/O thread with no
    // transfer, or the least busy (IoLoopPool); a loop's own backend gives
    // that loop. The loop counts the caller's transfer as on its way until
    // the caller settles the claim (TaskLoop::SettleClaim).
    virtual TaskLoop& TransferLoop() = 0;
    // From any thread: runs `task` later on the thread this backend serves,
    // as an event of its own, for news from another thread (a transfer that
    // ended on an I/O thread) to reach the code waiting for it here. Dropped
    // when that thread's loop has gone.
    virtual void PostToOwnThread(std::function<void()> task) = 0;
    // A uniformly drawn integer from low to high inclusive.
    virtual int RandomInRange(int low, int high) = 0;
    // Microseconds on a clock that only moves forward: the machine's
    // monotonic clock, or the simulation's virtual one. A round trip on
    // loopback is a fraction of a millisecond, so it is timed on this one.
    virtual std::int64_t NowUs() const;
    // The same clock in whole milliseconds.
    std::int64_t NowMs() const { return NowUs() / MicrosecondsPerMs; }
    static constexpr std::int64_t MicrosecondsPerMs = 1000;
    // Microseconds (negative counts as none) as whole milliseconds, rounded
    // up: a timer that can only wait whole milliseconds never wakes early.
    static int WholeMsRoundedUp(std::int64_t us)
    {
        return static_cast<int>((std::max<std::int64_t>(us, 0) + MicrosecondsPerMs - 1) / MicrosecondsPerMs);
    }

    // The backend new platform objects use: the one installed last. A
    // program installs one where it starts (the application and the
    // benchmark the real one, tests a simulated one) before it makes any
    // timer or socket.
    static Backend& Current();
    // Installs `backend` as current and returns the one it replaces.
    static Backend* Install(Backend* backend);
    // Makes `backend` current on the calling thread alone, ahead of the one
    // installed for all (null: that one again); what a thread with a loop
    // of its own does first. Returns the thread's previous one.
    static Backend* InstallForThisThread(Backend* backend);
};

}  // namespace ostrel
