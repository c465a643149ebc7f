/*
 * Lists the benchmark commands as a name, a summary and an entry point. Every command but trust is
 * built by BenchProgram::Measure from its options, runner and report types. Trust is written out
 * because it needs more than Measure gives. It keeps a CpuLoad for the whole run, returns an exit
 * code that reflects failed transfers, and prints a note naming the kept failure file after the
 * run.
 */
#include "bench/BenchCommands.h"

#include "bench/BenchOptions.h"
#include "bench/BenchReport.h"
#include "bench/BenchRunner.h"
#include "bench/CpuLoad.h"
#include "bench/cli/CliOptions.h"
#include "bench/cli/CliReport.h"
#include "bench/cli/CliRunner.h"
#include "bench/fast/FastOptions.h"
#include "bench/fast/FastReport.h"
#include "bench/fast/FastRunner.h"
#include "bench/serve/ServeOptions.h"
#include "bench/serve/ServeReport.h"
#include "bench/serve/ServeRunner.h"
#include "bench/stall/StallOptions.h"
#include "bench/stall/StallReport.h"
#include "bench/stall/StallRunner.h"
#include "bench/trust/TrustOptions.h"
#include "bench/trust/TrustReport.h"
#include "bench/trust/TrustRunner.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace ostrel::bench::BenchCommands {

namespace {

// The robustness runs: the CPU load, when asked, meets the whole run, and a
// failed transfer keeps the scratch folder for its report.
int Trust(int argc, char** argv)
{
    int exitCode = 0;
    const auto options = BenchProgram::ParseOptions<TrustOptions>(argc, argv, exitCode);
    // With no options, ParseOptions has already printed the usage and set exitCode, to 0 for help
    // or to UsageExit for a mistake.
    if (!options) {
        return exitCode;
    }
    Interruption::Install();
    // Declared outside the Guarded body so the failure count and file can still be reported after
    // Guarded returns, even when a BenchError was thrown; it stays null if the throw comes before
    // the runner is made.
    std::unique_ptr<TrustRunner> runner;
    exitCode = BenchProgram::Guarded(argv[0], [&] {
        // The load lives for the body, from before the runner is made until after the report is
        // printed.
        const CpuLoad load(options->busy);
        runner = std::make_unique<TrustRunner>(*options, ChildProcess::SelfProgram());
        const auto summaries = runner->Run();
        TrustReport::Print(stdout, summaries, *options, load.Processes());
        // A single failed transfer makes the exit code FailureExit, even though the report has
        // printed.
        return runner->FailureCount() == 0 ? 0 : BenchProgram::FailureExit;
    });
    // Printed after Guarded returns, whatever exit code it gave.
    if (runner && runner->FailureCount() > 0) {
        std::fprintf(stderr, "%d failed transfer(s); their reports are in %s (the folder is kept)\n",
                     runner->FailureCount(), runner->FailureFile().string().c_str());
    }
    return exitCode;
}

}  // namespace

std::vector<BenchProgram::Command> All()
{
    // RunCommand matches names in this order and lists them in this order in its usage.
    return {
        {"plain", "Ostrel's engine against tftp-hpa's client, plain, through tftpd-hpa",
         BenchProgram::Measure<BenchOptions, BenchRunner, BenchReport>},
        {"fast", "negotiated options against tftp-hpa and atftp, direct and over delayed links",
         BenchProgram::Measure<FastOptions, FastRunner, FastReport>},
        {"trust", "robustness under load, against a hasty server and through a faulty network", Trust},
        {"serve", "Ostrel's server against tftpd-hpa, atftpd and dnsmasq, with many clients",
         BenchProgram::Measure<ServeOptions, ServeRunner, ServeReport>},
        {"cli", "ostrel send and receive against tftp-hpa, the engine alone and atftp",
         BenchProgram::Measure<CliOptions, CliRunner, CliReport>},
        {"stall", "transfers while the window's thread is held, against tftpd-hpa",
         BenchProgram::Measure<StallOptions, StallRunner, StallReport>},
    };
}

}  // namespace ostrel::bench::BenchCommands
