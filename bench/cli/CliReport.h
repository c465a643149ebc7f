#pragma once
// Prints a command-line benchmark: the start-up delay, each case's medians
// (MB/s, CPU seconds and per block, peak RSS), and the targets: start-up
// under 30 ms, the command line's CPU per block within 5 % of the engine
// alone, a parallel send at least 0.9 x as many tftp-hpa processes, and
// --fast at least as fast as atftp over the delayed link.

#include "bench/cli/CliOptions.h"
#include "bench/cli/CliResults.h"

#include <cstdio>

namespace ostrel::bench {

class CliReport {
public:
    static constexpr double StartupTargetMs = 30;
    static constexpr double EngineCpuTarget = 1.05;
    static constexpr double ParallelTarget = 0.9;
    static constexpr double DelayedTarget = 1.0;

    CliReport(const CliResults& results, const CliOptions& options);

    void Print(std::FILE* out) const;

private:
    void PrintStartup(std::FILE* out) const;
    void PrintCase(std::FILE* out, const CliCase& which) const;
    // `ratio` of `a` to `b` in MB/s, against its target.
    void PrintRatio(std::FILE* out, const CliCase* a, const CliCase* b, double target) const;
    void PrintEngineCpu(std::FILE* out) const;

    const CliResults& results_;
    const CliOptions& options_;
};

}  // namespace ostrel::bench
