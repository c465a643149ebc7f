#pragma once
// `ostrel serve FOLDER`: a TFTP server until Ctrl-C or SIGTERM, one line on
// standard output per finished transfer or refused request. A folder or a
// port that cannot be had is said in plain words, with what to do about it.
// The server, its sockets and its transfers live on the transfer loop (the
// I/O thread): it is made, started, stopped and let go of there, and its
// lines are written from there; the caller's thread only hands it commands.

#include "cli/Console.h"
#include "cli/Invocation.h"
#include "platform/TaskLoop.h"
#include "server/TFTPServer.h"

#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class ServeCommand {
public:
    ServeCommand(Console& console, const Invocation& invocation);
    ~ServeCommand();
    ServeCommand(const ServeCommand&) = delete;
    ServeCommand& operator=(const ServeCommand&) = delete;

    // Starts serving; the exit code when it could not (the reason printed).
    std::optional<int> Start();
    // Stops serving: each running transfer is stopped and told of before
    // it returns.
    void Stop();
    bool Serving() const;

    // The line for one finished transfer or refused request.
    static std::string Line(const FinishedTransfer& done);
    // Why the server could not start, for the user.
    static std::string StartProblemText(const TFTPServer::StartProblem& problem, const Invocation& invocation);

private:
    static ServeSettings SettingsFor(const Invocation& invocation);
    static std::string Outcome(const TFTP_Base& transfer);

    Console& console_;
    Invocation invocation_;
    TaskLoop& loop_;
    std::unique_ptr<TFTPServer> server_;  // made, used and freed on loop_
};

}  // namespace ostrel
