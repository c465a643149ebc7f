#pragma once
// `ostrel serve FOLDER`: a TFTP server on the event loop until Ctrl-C or
// SIGTERM, one line on standard output per finished transfer or refused
// request. A folder or a port that cannot be had is said in plain words,
// with what to do about it.

#include "cli/Console.h"
#include "cli/Invocation.h"
#include "server/TFTPServer.h"

#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class ServeCommand {
public:
    ServeCommand(Console& console, const Invocation& invocation);

    // Starts serving; the exit code when it could not (the reason printed).
    std::optional<int> Start();
    // Stops serving: each running transfer is stopped and told of.
    void Stop();
    const TFTPServer& Server() const { return *server_; }

    // The line for one finished transfer or refused request.
    static std::string Line(const FinishedTransfer& done);
    // Why the server could not start, for the user.
    static std::string StartProblemText(const TFTPServer::StartProblem& problem, const Invocation& invocation);

private:
    static ServeSettings SettingsFor(const Invocation& invocation);
    static std::string Outcome(const TFTP_Base& transfer);

    Console& console_;
    Invocation invocation_;
    std::unique_ptr<TFTPServer> server_;
};

}  // namespace ostrel
