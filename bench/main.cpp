// ostrel_bench: measures Ostrel's TFTP engine against tftp-hpa's client on
// loopback. Run without arguments (or see --help); the internal arguments
// --ostrel-child and --ostrel-loop run one Ostrel transfer, or several in one
// event loop, in a child process.

#include "bench/BenchOptions.h"
#include "bench/BenchProgram.h"
#include "bench/BenchReport.h"
#include "bench/BenchRunner.h"
#include "bench/Kit.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    if (const auto childExit = BenchProgram::RunOstrelChild(argc, argv)) {
        return *childExit;
    }
    int exitCode = 0;
    const auto options = BenchProgram::ParseOptions<BenchOptions>(argc, argv, exitCode);
    if (!options) {
        return exitCode;
    }

    Interruption::Install();
    return BenchProgram::Guarded("ostrel_bench", [&] {
        BenchRunner runner(*options, ChildProcess::SelfProgram());
        const BenchResults results = runner.Run();
        BenchReport(results, *options).Print(stdout);
        return 0;
    });
}
