/*
 * Runs the serve command. The TFTPServer is built, started, queried and destroyed inside closures
 * given to loop_.Call, whose results are read back once Call returns. Start first has the server
 * bind for itself. If a port below FirstUnprivilegedPort is refused for want of privilege, the
 * helper binds it, through pkexec too with --elevate, and the server starts on that socket. The
 * static functions turn outcomes into the user's words. Per-transfer lines come from the callback
 * installed at construction.
 */
#include "cli/ServeCommand.h"

#include "cli/TransferOutcome.h"
#include "platform/Backend.h"
#include "report/ServerText.h"
#include "report/TransferReport.h"

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace ostrel {

namespace {
constexpr const char* ProgramPrefix = "ostrel: ";
constexpr int UnprivilegedPort = 6969;
constexpr int MsPerSecond = 1000;
constexpr const char* UsualServers = "tftpd-hpa, atftpd or dnsmasq";

std::string Cleaned(const std::string& untrusted)
{
    return ServerText::ForDisplay(untrusted).toStdString();
}

std::string Shown(const std::string& address, int port)
{
    const bool ipv6 = address.find(':') != std::string::npos;
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

const char* PolicyWord(UploadPolicy policy)
{
    switch (policy) {
    case UploadPolicy::NewNames:
        return "new names only";
    case UploadPolicy::Versions:
        return "earlier versions kept";
    case UploadPolicy::Replace:
        return "replacing";
    // Off, and any value not listed above, reads as off.
    default:
        return "off";
    }
}
}  // namespace

ServeCommand::ServeCommand(Console& console, const Invocation& invocation)
    : console_(console)
    , invocation_(invocation)
    , loop_(Backend::Current().TransferLoop())
{
    // The listening socket, once it opens, is what makes the loop busy.
    loop_.SettleClaim();
    loop_.Call([this] {
        server_ = std::make_unique<TFTPServer>(SettingsFor(invocation_));
        // Written where the transfer ended, from what only that thread may
        // read; nothing else writes to standard output while serving.
        server_->OnFinished([this](const FinishedTransfer& done) { console_.out << Line(done) << std::endl; });
    });
}

ServeCommand::~ServeCommand()
{
    // The server's finished-callback captures this, so the server is let go of here, before the
    // members it writes through are gone.
    loop_.Call([this] { server_.reset(); });
}

std::optional<int> ServeCommand::Start()
{
    // NoBoundSocket means the server opens its own socket.
    std::optional<TFTPServer::StartProblem> problem = StartServer(TFTPServer::NoBoundSocket);
    // Only a permission refusal on a low port goes to the helper; a folder problem, a busy port or
    // a foreign address is reported as it is.
    if (problem && NeedsPrivilege(*problem)) {
        const BindHelperClient helper;
        if (const auto failure = StartThroughHelper(helper)) {
            console_.err << ProgramPrefix << HelperProblemText(*failure, invocation_, helper.Helper().string())
                         << std::flush;
            return TransferOutcome::LocalFileProblem;
        }
        // The server now runs on the helper's socket, so the first refusal must not be printed
        // below.
        problem.reset();
    }
    if (problem) {
        console_.err << ProgramPrefix << StartProblemText(*problem, invocation_) << std::flush;
        return TransferOutcome::LocalFileProblem;
    }
    // The serving line goes to standard error; standard output carries only the per-transfer
    // lines.
    console_.err << ServingText() << std::endl;
    return std::nullopt;
}

std::optional<TFTPServer::StartProblem> ServeCommand::StartServer(int boundSocket)
{
    std::optional<TFTPServer::StartProblem> problem;
    // problem is captured by reference and read after Call returns.
    loop_.Call([this, boundSocket, &problem] { problem = server_->Start(boundSocket); });
    return problem;
}

std::string ServeCommand::ServingText() const
{
    std::string text;
    loop_.Call([this, &text] {
        const ServeSettings& settings = server_->Settings();
        text = "Serving " + Cleaned(settings.folder.string()) + " on " + Shown(settings.address, server_->Port()) +
            " (uploads " + PolicyWord(settings.uploads) + "); Ctrl-C stops.";
    });
    return text;
}

bool ServeCommand::NeedsPrivilege(const TFTPServer::StartProblem& problem) const
{
    // All three must hold: the socket part failed, with EACCES or EPERM, and the configured port
    // is below FirstUnprivilegedPort. Port 69 refused with EACCES qualifies; port 6969 refused the
    // same way does not.
    return problem.part == TFTPServer::StartProblem::Part::Socket &&
        (problem.systemError == EACCES || problem.systemError == EPERM) &&
        server_->Settings().port < FirstUnprivilegedPort;
}

std::optional<BindHelperClient::Failure> ServeCommand::StartThroughHelper(const BindHelperClient& helper)
{
    const ServeSettings& settings = server_->Settings();
    BindHelperClient::Outcome outcome = helper.Bind(settings.address, settings.port);
    // The elevated try is made only when the helper lacks its capability and --elevate was given;
    // other failures are returned as they are.
    if (outcome.failure == BindHelperClient::Failure::LacksCapability && invocation_.elevate) {
        console_.err << "The port-69 helper lacks its capability: asking pkexec for an administrator's permission to "
                     << "listen on " << Shown(settings.address, settings.port) << "." << std::endl;
        outcome = helper.BindElevated(settings.address, settings.port);
    }
    if (!outcome.Bound()) {
        return outcome.failure;
    }
    // A socket that was bound but that the server cannot start on is returned as SystemError,
    // which WhatTheHelperMet words as a failed bind.
    if (StartServer(outcome.socket)) {
        return BindHelperClient::Failure::SystemError;
    }
    return std::nullopt;
}

void ServeCommand::Stop()
{
    loop_.Call([this] { server_->Stop(); });
}

bool ServeCommand::Serving() const
{
    bool serving = false;
    loop_.Call([this, &serving] { serving = server_->Serving(); });
    return serving;
}

ServeSettings ServeCommand::SettingsFor(const Invocation& invocation)
{
    ServeSettings settings;
    settings.folder = invocation.file;
    settings.address = invocation.address;
    settings.port = invocation.port;
    settings.uploads = invocation.uploads;
    settings.maxTransfers = invocation.maxTransfers;
    for (const std::string& network : invocation.allow) {
        settings.clients.Allow(network);  // read and checked by the parser
    }
    return settings;
}

std::string ServeCommand::Line(const FinishedTransfer& done)
{
    std::string line =
        Shown(done.clientAddress, done.clientPort) + (done.read ? " read " : " write ") + Cleaned(done.name) + ": ";
    // Without a transfer the request was refused before one began; the refusal's code and text
    // follow "ERROR".
    if (!done.transfer) {
        return line + "refused, ERROR " + std::to_string(done.refusal.code) + " " + done.refusal.text;
    }
    return line + Outcome(*done.transfer);
}

std::string ServeCommand::Outcome(const TFTP_Base& transfer)
{
    std::ostringstream text;
    // Success shows the bytes, the seconds to two places (1534 ms gives 1.53) and the SHA-256.
    if (transfer.GetStage() == TransferStage::Succeeded) {
        const std::int64_t ms = TransferReport::ElapsedMs(transfer.Snapshot(true));
        text << transfer.BytesMoved() << " bytes in " << std::fixed << std::setprecision(2)
             << static_cast<double>(ms) / MsPerSecond << " s, SHA-256 " << transfer.Sha256();
        return text.str();
    }
    text << "failed after " << transfer.BytesMoved() << " bytes: ";
    switch (transfer.Origin()) {
    case TFTP_Base::FailureOrigin::ServerError:
        // The peer of a served transfer is the client.
        text << "the client says: " << Cleaned(transfer.TerminationErrorString()) << " (ERROR "
             << transfer.TerminationErrorCode() << ")";
        break;
    case TFTP_Base::FailureOrigin::StoppedByUser:
        text << "stopped with the server";
        break;
    case TFTP_Base::FailureOrigin::LocalFile:
        text << Cleaned(transfer.TerminationErrorString());
        // A zero local error code adds nothing; any other code adds its strerror text.
        if (transfer.LocalErrorCode() != 0) {
            text << ": " << std::strerror(transfer.LocalErrorCode());
        }
        break;
    default:
        text << Cleaned(transfer.TerminationErrorString());
        break;
    }
    return text.str();
}

std::string ServeCommand::StartProblemText(const TFTPServer::StartProblem& problem, const Invocation& invocation)
{
    const std::string reason = std::strerror(problem.systemError);
    // A folder problem names the folder; any other part is worded as a socket problem on the
    // address and port.
    if (problem.part == TFTPServer::StartProblem::Part::Folder) {
        return "cannot serve " + Cleaned(invocation.file) + ": " + reason + "\n";
    }
    const std::string where = Shown(invocation.address, invocation.port);
    // The usual bind errors come with advice: a privileged port, a port already taken (with an ss
    // command that finds its owner) or an address not on this computer. Any other errno gets its
    // strerror text.
    switch (problem.systemError) {
    case EACCES:
    case EPERM:
        return "cannot listen on " + where + ": permission denied. Ports below 1024 need a privilege this " +
            "program does not have; use a port above 1023, e.g. --port " + std::to_string(UnprivilegedPort) +
            ", and tell the devices that port.\n";
    case EADDRINUSE:
        return "cannot listen on " + where + ": another program already uses that port (often " + UsualServers +
            "). See which one with: ss -ulpn sport = :" + std::to_string(invocation.port) +
            "\nStop it, or use another port, e.g. --port " + std::to_string(UnprivilegedPort) + ".\n";
    case EADDRNOTAVAIL:
        return "cannot listen on " + where + ": that address is not one of this computer's.\n";
    default:
        return "cannot listen on " + where + ": " + reason + "\n";
    }
}

std::string ServeCommand::HelperProblemText(BindHelperClient::Failure failure, const Invocation& invocation,
                                            const std::string& helper)
{
    using Failure = BindHelperClient::Failure;
    // What the helper met that any program would: said as a direct bind's.
    if (failure == Failure::AddressInUse || failure == Failure::NotThisComputer) {
        const int systemError = failure == Failure::AddressInUse ? EADDRINUSE : EADDRNOTAVAIL;
        return StartProblemText(TFTPServer::StartProblem{TFTPServer::StartProblem::Part::Socket, systemError},
                                invocation);
    }
    // Every other helper failure is told as a permission refusal, with the reason from
    // WhatTheHelperMet, then the ways left: setcap, pkexec and a higher port.
    std::string text = "cannot listen on " + Shown(invocation.address, invocation.port) +
        ": permission denied. Ports below 1024 need a privilege this program does not have, and " +
        WhatTheHelperMet(failure, helper) + ". Three ways to serve:\n" +
        "  - give the helper its capability, as installing Ostrel's package does:\n" +
        "      sudo setcap cap_net_bind_service=+ep " + Cleaned(helper) + "\n";
    // The pkexec line depends on whether --elevate was given, so it does not offer as new what was
    // just tried.
    if (!invocation.elevate) {
        text += "  - or have pkexec run the helper once as an administrator: add --elevate\n";
    } else {
        text += "  - or have pkexec run the helper once as an administrator (--elevate, as tried here)\n";
    }
    return text + "  - or use a port above 1023, e.g. --port " + std::to_string(UnprivilegedPort) +
        ", and tell the devices that port.\n";
}

std::string ServeCommand::WhatTheHelperMet(BindHelperClient::Failure failure, const std::string& helper)
{
    using Failure = BindHelperClient::Failure;
    const std::string named = "its helper " + Cleaned(helper);
    // Each reason names the helper at its path, except the dismissed password dialog; failures not
    // listed, SystemError among them, read as a failed bind.
    switch (failure) {
    case Failure::HelperMissing:
        return named + " is not installed";
    case Failure::LacksCapability:
        return named + " lacks the capability (cap_net_bind_service) that would let it bind the port";
    case Failure::ElevatorMissing:
        return named + " lacks its capability, and pkexec, which --elevate uses, is not installed";
    case Failure::ElevationCancelled:
        return "the administrator's password was not given (pkexec's dialog was dismissed)";
    case Failure::ElevationRefused:
        return "pkexec did not allow " + named + " to run as an administrator";
    case Failure::Refused:
        return named + " refused the request";
    default:
        return named + " could not bind the port";
    }
}

}  // namespace ostrel
