/*
 * Prints CliResults as a text report: a heading, the start-up median, and one row per case in the
 * order it was recorded. After each tftp-hpa or atftp row comes a ratio line comparing it with the
 * matching Ostrel case, and the report ends with the command line's CPU per block against the
 * engine alone. Partners are looked up with CliResults::Find, and a missing partner only skips its
 * line.
 */
#include "bench/cli/CliReport.h"

#include "bench/ReportFrame.h"

#include <algorithm>
#include <string>

namespace ostrel::bench {

namespace {

constexpr double BytesPerMB = 1024.0 * 1024.0;
constexpr double MicrosecondsPerSecond = 1e6;

double MBPerSecond(const CliCase& which)
{
    // Median wall time, not the mean. For example, 8 MB whose median run took 2 s gives 4 MB/s.
    return static_cast<double>(which.bytes) / BytesPerMB / which.samples.MedianWholeSeconds();
}

}  // namespace

CliReport::CliReport(const CliResults& results, const CliOptions& options)
    : results_(results)
    , options_(options)
{
}

void CliReport::Print(std::FILE* out) const
{
    ReportFrame::PrintHeading(out, "Ostrel command-line benchmark", options_.repeat, results_.loadProcesses);
    std::fprintf(out,
                 "Times run from starting the client process to its end (a receive's included: it waits\n"
                 "for a repeated last block); CPU and peak RSS are the client's own. MB = 1,048,576 bytes.\n"
                 "engine: the plain benchmark's child, Ostrel's engine without the command line.\n\n");
    PrintStartup(out);
    std::fprintf(out, "\n%-9s %-14s %-8s %9s %8s %10s %13s\n", "", "client", "", "MB/s", "CPU s", "CPU us/bl",
                 "peak RSS KiB");
    for (const CliCase& which : results_.cases) {
        PrintCase(out, which);
        if (which.client == "tftp-hpa") {
            // For the parallel part the ostrel / tftp-hpa ratio is judged against 0.9. For single,
            // target 0 prints the ratio with no verdict.
            PrintRatio(out, results_.Find(which.part, "ostrel", which.direction), &which,
                       which.part == "parallel" ? ParallelTarget : 0);
        }
        if (which.client == "atftp") {
            // Only the delayed part uses atftp, so this compares `ostrel --fast` with atftp
            // against 1.0.
            PrintRatio(out, results_.Find(which.part, "ostrel --fast", which.direction), &which, DelayedTarget);
        }
    }
    PrintEngineCpu(out);
}

void CliReport::PrintStartup(std::FILE* out) const
{
    // Sorted on a copy so the results keep their run order. Index size/2 is the upper middle for
    // an even count: with 10 runs it is the sixth smallest.
    std::vector<double> delays = results_.startupMs;
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    std::fprintf(out,
                 "start-up to the request on the wire: median %.1f ms (min %.1f, max %.1f, %zu runs) "
                 "(target under %.0f ms: %s)\n",
                 median, delays.front(), delays.back(), delays.size(), StartupTargetMs,
                 ReportFrame::Verdict(median < StartupTargetMs));
}

void CliReport::PrintCase(std::FILE* out, const CliCase& which) const
{
    const double cpu = which.samples.MedianCpuSeconds();
    std::string perBlock = "-";
    // Delayed cases record 0 blocks, since the block size is negotiated there, so they show "-".
    if (which.blocks > 0) {
        // For example, 0.02 CPU s over 16385 blocks gives about 1.22 us per block.
        perBlock = ReportFrame::Fixed(cpu / static_cast<double>(which.blocks) * MicrosecondsPerSecond);
    }
    std::fprintf(out, "%-9s %-14s %-8s %9.2f %8.2f %10s %13ld\n", which.part.c_str(), which.client.c_str(),
                 which.direction.c_str(), MBPerSecond(which), cpu, perBlock.c_str(), which.samples.MedianMaxRssKiB());
}

void CliReport::PrintRatio(std::FILE* out, const CliCase* a, const CliCase* b, double target) const
{
    if (a == nullptr || b == nullptr) {
        return;
    }
    // Above 1 means `a` moved data faster than `b`.
    const double ratio = MBPerSecond(*a) / MBPerSecond(*b);
    std::fprintf(out, "%-9s %s / %s: %.2f", "", a->client.c_str(), b->client.c_str(), ratio);
    if (target > 0) {
        std::fprintf(out, " (target at least %.1f: %s)", target, ReportFrame::Verdict(ratio >= target));
    }
    std::fprintf(out, "\n");
}

void CliReport::PrintEngineCpu(std::FILE* out) const
{
    std::fprintf(out, "\nCPU per block, the command line against the engine alone (target at most %.2f):\n",
                 EngineCpuTarget);
    for (const char* direction : {"send", "receive"}) {
        const CliCase* cli = results_.Find("single", "ostrel", direction);
        const CliCase* engine = results_.Find("single", "engine", direction);
        if (cli == nullptr || engine == nullptr) {
            continue;
        }
        // CPU is compared as medians, and lower is better. For example, 0.42 / 0.40 = 1.05 still
        // passes the 1.05 target.
        const double ratio = cli->samples.MedianCpuSeconds() / engine->samples.MedianCpuSeconds();
        std::fprintf(out, "  %-8s %.2f (%s)\n", direction, ratio, ReportFrame::Verdict(ratio <= EngineCpuTarget));
    }
}

}  // namespace ostrel::bench
