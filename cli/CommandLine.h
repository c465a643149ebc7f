#pragma once
// Ostrel's command line: `ostrel send`, `ostrel receive`, `ostrel serve`, help and the
// version, run without a display and without the single-instance hand-over
// of the windows. main() hands it the program's arguments when the first
// one is a command word.
//
// A run reads its arguments (Begin), runs its transfers on the event loop,
// and ends with an exit code (the highest of its transfers, or the usage
// error's). Tests drive it on any backend through Begin and Interrupt.

#include "cli/BatchReport.h"
#include "cli/Console.h"
#include "cli/ServeCommand.h"
#include "cli/TransferBatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class CommandLine {
public:
    // Whether main() should run the command line for these arguments.
    static bool Handles(int argc, char** argv);
    // Runs a command line as a program: the real backend, a
    // QCoreApplication, standard streams and signals. Returns the exit code.
    static int Main(int argc, char** argv);

    explicit CommandLine(Console& console);
    ~CommandLine();

    // Reads `arguments` (after the program's name) and starts the
    // transfers. Returns the exit code when the command ended already (help,
    // the version, a usage error, a local file that cannot be sent);
    // otherwise `finished` runs, on the event loop, once every transfer has
    // ended, and ExitCode tells the outcome.
    std::optional<int> Begin(const std::vector<std::string>& arguments, std::function<void()> finished = {});
    // Ctrl-C: stops the transfers as Stop does.
    void Interrupt();
    bool Finished() const { return batch_ && batch_->Finished(); }
    // A server stopped by Ctrl-C or SIGTERM ended as asked: 0.
    int ExitCode() const { return batch_ ? batch_->ExitCode() : 0; }
    // While `ostrel serve` runs: its server.
    const ServeCommand* Serving() const { return serve_.get(); }

private:
    int Refuse(const std::string& error, int exitCode, Invocation::Command command);

    Console& console_;
    std::unique_ptr<BatchReport> report_;
    std::unique_ptr<TransferBatch> batch_;
    std::unique_ptr<ServeCommand> serve_;
    std::function<void()> finished_;  // serve: run once it has stopped
};

}  // namespace ostrel
