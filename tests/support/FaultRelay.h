#pragma once
// A faulty network of our own, between a client and a server on
// 127.0.0.1, for the robustness runs and for the round trips of the
// fast-transfer benchmark. The client sends its request to the relay's
// port; the relay sends it on to the server's port from a socket of its own
// for that client. For every port the server answers from (its
// transfer port, or one per transfer process when a repeated request made
// it start two), the relay opens a port of its own, which the client then
// takes for the server's transfer port; what the client sends there goes on
// to that server port. On the way, in each direction, datagrams are lost,
// sent twice, or held back until the next one of the same way has gone out
// (at most FaultSettings::ReorderHold), and every one may be delayed, as FaultSettings say,
// with a random generator of its own for each transfer, seeded from the
// seed and the file name of the request.
//
// The relay runs in a thread of its own with its own wait (epoll), so it
// never shares an event loop with a client, and it blocks every signal, so
// that Ctrl-C and time limits reach the main thread. It counts what passes,
// per transfer and per way. Loopback only.

#include "support/FaultModel.h"
#include "support/FaultSettings.h"
#include "support/TransferCounts.h"

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel::testsupport {

class FaultRelay {
public:
    static constexpr const char* Loopback = "127.0.0.1";

    // Relays to the server listening on 127.0.0.1:serverPort.
    FaultRelay(int serverPort, FaultSettings settings);
    ~FaultRelay();
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    // The address a client sends its request to: "127.0.0.1:PORT".
    std::string ClientAddress() const;
    int Port() const { return port_; }
    // Returns once the relay has taken in every datagram already sent to
    // it (call it after the clients have ended, before reading counts).
    void Settle();
    // Returns once every datagram already sent to the relay has gone on
    // (or was lost): Settle, then the longest a datagram is held.
    void Drain();
    // The counts of the transfer whose request named `fileName` (all of
    // them added up, should there be several; zero when there is none).
    TransferCounts CountsFor(const std::string& fileName) const;

private:
    struct Session;
    enum Way { ToServer = 0, ToClient = 1, WayCount = 2 };
    // When a queued datagram is due (CLOCK_MONOTONIC ns), then its place in
    // the order of arrival.
    using QueueKey = std::pair<std::int64_t, std::uint64_t>;
    struct Packet {
        int fd = -1;
        sockaddr_in to{};
        std::string bytes;
        Session* session = nullptr;
        Way way = ToServer;
    };
    // What a relay socket is for: the request port (no session), a
    // client's socket towards the server, or a stand-in for a server port.
    struct Socket {
        Session* session = nullptr;
        bool towardsServer = false;
        int serverPort = 0;
    };

    void Loop();
    void ReceiveAll(int fd);
    void FromRequestPort(const sockaddr_in& from, std::string bytes);
    void FromServer(Session& session, const sockaddr_in& from, std::string bytes);
    void FromClient(Session& session, int serverPort, const sockaddr_in& from, std::string bytes);
    Session* SessionFor(const sockaddr_in& client, const std::string& request);
    int RelayPortFor(Session& session, int serverPort);
    int OpenSocket(const Socket& role);
    void Pass(Session& session, Way way, int fd, const sockaddr_in& to, std::string bytes);
    QueueKey Enqueue(std::int64_t dueNs, const Packet& packet);
    std::optional<Packet> TakeHeld(Session& session, Way way);
    void SendDue();
    void ArmTimer();
    void SettleNow();

    FaultSettings settings_;
    sockaddr_in server_{};
    int port_ = 0;
    int epollFd_ = -1;
    int timerFd_ = -1;
    int stopFd_ = -1;
    int settleFd_ = -1;
    int requestFd_ = -1;
    std::map<std::uint64_t, std::unique_ptr<Session>> sessions_;  // by client address and port
    std::map<int, Socket> sockets_;
    std::map<QueueKey, Packet> queue_;
    std::uint64_t nextOrder_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable settled_;
    std::uint64_t settleAsked_ = 0;
    std::uint64_t settleDone_ = 0;
    bool stopped_ = false;
    std::thread thread_;
};

}  // namespace ostrel::testsupport
