/*
 * Runs the command line without a display. Main sets up signals, the real backend, a
 * QCoreApplication and a Console on the standard streams, then hands the arguments to Begin. Begin
 * either returns an exit code at once (help, version, a usage or plan error, a failed serve
 * start), or starts a ServeCommand or a TransferBatch whose end later quits the event loop.
 * Interrupt sends a first Ctrl-C or SIGTERM to whichever of the two is running.
 */
#include "cli/CommandLine.h"

#include "cli/ArgumentParser.h"
#include "cli/HelpText.h"
#include "cli/Interruption.h"
#include "cli/TransferOutcome.h"
#include "cli/TransferPlan.h"
#include "platform/ProcessSignals.h"
#include "platform/real/RealBackend.h"

#include <QCoreApplication>

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace ostrel {

namespace {

constexpr const char* ProgramPrefix = "ostrel: ";
constexpr const char* StoppingNote = "Interrupted: stopping the transfers (Ctrl-C again to quit at once)";

// Asks the terminal behind the descriptor for its column count. When the descriptor is not a
// terminal, or reports zero columns, Console::DefaultWidth is used.
int TerminalWidth(int descriptor)
{
    winsize size = {};
    if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return Console::DefaultWidth;
}

}  // namespace

bool CommandLine::Handles(int argc, char** argv)
{
    // Only the first argument decides, so with no arguments, or a first argument that is not a
    // command word, this returns false.
    return argc > 1 && ArgumentParser::IsCommandWord(argv[1]);
}

int CommandLine::Main(int argc, char** argv)
{
    ProcessSignals::IgnoreFatalWriteSignals();
    RealBackend::Install();
    QCoreApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Whether standard error is a terminal, and its width, are read once here, so a later resize
    // is not seen.
    Console console{std::cout, std::cerr, std::cin, isatty(STDERR_FILENO) == 1, TerminalWidth(STDERR_FILENO)};
    CommandLine commandLine(console);
    // Taken from the start: a receive creates its file as it begins, and a
    // Ctrl-C must find it stopped, not the process ended by the default
    // action. The signal waits in the pipe for the event loop.
    Interruption interruption([&commandLine] { commandLine.Interrupt(); });
    // The callback quits the event loop with the batch's exit code. When Begin returns a code
    // instead, exec is never entered and that code becomes the program's.
    const std::optional<int> ended =
        commandLine.Begin(arguments, [&commandLine] { QCoreApplication::exit(commandLine.ExitCode()); });
    if (ended)
        return *ended;
    return QCoreApplication::exec();
}

CommandLine::CommandLine(Console& console)
    : console_(console)
{
}

CommandLine::~CommandLine() = default;

std::optional<int> CommandLine::Begin(const std::vector<std::string>& arguments, std::function<void()> finished)
{
    const ArgumentParser::Outcome parsed = ArgumentParser::Parse(arguments);
    const Invocation& invocation = parsed.invocation;
    // The parse error is checked before the command, so a usage error still gets the help hint for
    // the command that was parsed.
    if (!parsed.error.empty())
        return Refuse(parsed.error, TransferOutcome::UsageError, invocation.command);
    if (invocation.command == Invocation::Command::Help) {
        console_.out << HelpText::For(invocation.helpFor) << std::flush;
        return TransferOutcome::Success;
    }
    if (invocation.command == Invocation::Command::Version) {
        console_.out << HelpText::Version() << std::flush;
        return TransferOutcome::Success;
    }
    // Serve keeps `finished` for Interrupt instead of passing it on, because a server runs until a
    // signal stops it.
    if (invocation.command == Invocation::Command::Serve) {
        serve_ = std::make_unique<ServeCommand>(console_, invocation);
        if (const std::optional<int> failed = serve_->Start())
            return failed;
        finished_ = std::move(finished);
        return std::nullopt;
    }
    // The plan may read standard input (for --hosts-from -), and its errors carry their own exit
    // code.
    TransferPlan::Outcome plan = TransferPlan::Make(invocation, console_.in);
    if (!plan.error.empty())
        return Refuse(plan.error, plan.exitCode, invocation.command);
    // The report is created first because the batch holds a reference to it. Member order also
    // destroys batch_ before report_.
    report_ = std::make_unique<BatchReport>(console_, invocation.verbosity, invocation.json);
    batch_ = std::make_unique<TransferBatch>(std::move(plan.specs), invocation.parallel, *report_);
    batch_->Start(std::move(finished));
    return std::nullopt;
}

void CommandLine::Interrupt()
{
    // std::exchange clears the stored callback before calling it, so a second call to Interrupt
    // cannot run it again.
    if (serve_ && serve_->Serving()) {
        serve_->Stop();
        if (finished_)
            std::exchange(finished_, nullptr)();
        return;
    }
    // Before a batch exists, or once it has ended, a signal does nothing here.
    if (!batch_ || batch_->Finished())
        return;
    report_->Note(StoppingNote);
    batch_->Interrupt();
}

int CommandLine::Refuse(const std::string& error, int exitCode, Invocation::Command command)
{
    console_.err << ProgramPrefix << error << '\n';
    // Only usage errors get the pointer to help; other refusals print just the prefixed message.
    if (exitCode == TransferOutcome::UsageError)
        console_.err << HelpText::SeeHelp(command);
    console_.err << std::flush;
    return exitCode;
}

}  // namespace ostrel
