#pragma once
// A server program on loopback, for the loopback tests and the benchmark:
// serves a folder from a free UDP port of 127.0.0.1 (or ::1), runs in a
// process group of its own, and is stopped by that id when the object goes
// (which also ends any per-transfer processes it forked). The servers
// (TftpdServer, AtftpdServer) supply their command lines. Construction
// throws std::runtime_error when the server cannot be started: a missing
// binary is a broken set-up, not a reason to skip. Only loopback is ever used.

#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ostrel::testsupport {

class LoopbackServer {
public:
    static constexpr const char* IPv4Loopback = "127.0.0.1";

    struct Settings {
        // "127.0.0.1" or "::1".
        std::string address = IPv4Loopback;
        // The folder to serve; empty: a fresh temporary one, writable by the server.
        std::filesystem::path root;
        // The server's program; empty: the server's usual place.
        std::string binary;
        // Told the server's process group when it starts and -1 once it is
        // gone, for a signal handler that must end it.
        std::function<void(pid_t group)> groupChanged;
        // Polled while the server starts; true gives up (and throws).
        std::function<bool()> abandon;
        // More options for the server, after its usual ones.
        std::vector<std::string> extraArguments;
        // The port to listen on; 0: a free one.
        int port = 0;
        // Where the server's output goes; empty: to ours.
        std::filesystem::path output;
    };

    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // The folder the server serves and creates files in.
    const std::filesystem::path& Root() const { return root_; }
    // The loopback address it listens on, without the port.
    const std::string& Address() const { return settings_.address; }
    int Port() const { return port_; }
    // The address text a client types: "127.0.0.1:PORT" or "[::1]:PORT".
    std::string ClientAddress() const;
    // The server's pid, which is also its process group's id.
    pid_t Pid() const { return pid_; }

    // Whether the host can bind UDP on ::1.
    static bool HasIPv6Loopback();
    // "127.0.0.1:PORT" or "[::1]:PORT".
    static std::string WithPort(const std::string& address, int port);
    // A UDP port free on the loopback address at the moment of asking.
    static int FreePort(const std::string& address);

protected:
    // The server's arguments (after its program) to listen on `port` of
    // Address() and serve Root(); the extra arguments follow them.
    using CommandLine = std::function<std::vector<std::string>(const LoopbackServer& server, int port)>;

    // Starts the server; `package` names what provides a missing binary.
    LoopbackServer(Settings settings, const std::string& defaultBinary, const std::string& package,
                   const CommandLine& commandLine);

private:
    bool Abandoned() const;
    bool Launch(const std::vector<std::string>& args);
    bool WaitUntilListening(int port);
    bool IsListening(int port) const;
    void SetGroup(pid_t group);
    void Stop();

    int PortToTry() const;

    Settings settings_;
    std::optional<TempDir> ownedRoot_;
    std::filesystem::path root_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace ostrel::testsupport
