// ostrel_trust: how Ostrel's engine holds up on the real backend under load,
// against a server that repeats itself quickly, and through a faulty
// network. Run without arguments (or see --help); the internal arguments
// --ostrel-child and --ostrel-loop run Ostrel transfers in child processes.

#include "bench/BenchProgram.h"
#include "bench/CpuLoad.h"
#include "bench/Kit.h"
#include "bench/trust/TrustOptions.h"
#include "bench/trust/TrustReport.h"
#include "bench/trust/TrustRunner.h"

#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    if (const auto childExit = BenchProgram::RunOstrelChild(argc, argv)) {
        return *childExit;
    }
    int exitCode = 0;
    const auto options = BenchProgram::ParseOptions<TrustOptions>(argc, argv, exitCode);
    if (!options) {
        return exitCode;
    }

    Interruption::Install();
    std::unique_ptr<TrustRunner> runner;
    exitCode = BenchProgram::Guarded("ostrel_trust", [&] {
        // Started before anything else, so that the whole run meets it.
        std::optional<CpuLoad> load;
        if (options->busy) {
            load.emplace(CpuLoad::Cores());
        }
        runner = std::make_unique<TrustRunner>(*options, ChildProcess::SelfProgram());
        const auto summaries = runner->Run();
        TrustReport::Print(stdout, summaries, *options, load ? load->Processes() : 0);
        return runner->FailureCount() == 0 ? 0 : BenchProgram::FailureExit;
    });
    if (runner && runner->FailureCount() > 0) {
        std::fprintf(stderr, "%d failed transfer(s); their reports are in %s (the folder is kept)\n",
                     runner->FailureCount(), runner->FailureFile().string().c_str());
    }
    return exitCode;
}
