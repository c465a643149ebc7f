// ostrel_fastbench: measures Ostrel's engine with negotiated options against
// Ostrel plain, tftp-hpa's and atftp's clients, on loopback and through a
// relay that delays every datagram. Run without arguments (or see --help);
// the internal argument --fast-child runs one Ostrel transfer in a child
// process.

#include "bench/BenchProgram.h"
#include "bench/Kit.h"
#include "bench/fast/FastChild.h"
#include "bench/fast/FastOptions.h"
#include "bench/fast/FastReport.h"
#include "bench/fast/FastRunner.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    if (argc >= 2 && std::strcmp(argv[1], FastChild::Argument) == 0) {
        return FastChild::Main(argc - 2, argv + 2);
    }
    int exitCode = 0;
    const auto options = BenchProgram::ParseOptions<FastOptions>(argc, argv, exitCode);
    if (!options) {
        return exitCode;
    }

    Interruption::Install();
    return BenchProgram::Guarded("ostrel_fastbench", [&] {
        FastRunner runner(*options, ChildProcess::SelfProgram());
        const FastResults results = runner.Run();
        FastReport(results, *options).Print(stdout);
        return 0;
    });
}
