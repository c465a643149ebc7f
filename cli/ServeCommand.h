#pragma once
// `ostrel serve FOLDER`: a TFTP server until Ctrl-C or SIGTERM, one line on
// standard output per finished transfer or refused request. A port below
// 1024 that this program may not bind is asked of ostrel-bind-helper (and,
// with --elevate, of the same helper through pkexec). A folder or a port
// that cannot be had is said in plain words, with what to do about it. The
// server, its sockets and its transfers live on the transfer loop (the I/O
// thread): it is made, started, stopped and let go of there, and its lines
// are written from there; the caller's thread only hands it commands.

#include "cli/Console.h"
#include "cli/Invocation.h"
#include "platform/TaskLoop.h"
#include "platform/real/BindHelperClient.h"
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
    // Why neither the server nor the port-69 helper (at `helper`) could
    // listen, with the ways that remain.
    static std::string HelperProblemText(BindHelperClient::Failure failure, const Invocation& invocation,
                                         const std::string& helper);

private:
    static ServeSettings SettingsFor(const Invocation& invocation);
    // Starts the server on its loop (listening on `boundSocket` when one
    // is given); why not when it could not.
    std::optional<TFTPServer::StartProblem> StartServer(int boundSocket);
    // The line that says the server listens, and where.
    std::string ServingText() const;
    // A port below 1024 refused for want of a privilege: the helper's turn.
    bool NeedsPrivilege(const TFTPServer::StartProblem& problem) const;
    // Listens on the socket the helper binds (through pkexec too, with
    // --elevate); why not when it could not.
    std::optional<BindHelperClient::Failure> StartThroughHelper(const BindHelperClient& helper);
    static std::string WhatTheHelperMet(BindHelperClient::Failure failure, const std::string& helper);
    static std::string Outcome(const TFTP_Base& transfer);

    Console& console_;
    Invocation invocation_;
    TaskLoop& loop_;
    std::unique_ptr<TFTPServer> server_;  // made, used and freed on loop_
};

}  // namespace ostrel
