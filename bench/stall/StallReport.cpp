/*
 * Turns StallResults into a table. After a heading, each case gets one line with its median free
 * and held times, how much longer the held runs took, the server repeats summed per side, and
 * whether every run was byte-exact. A second line gives the verdicts against the two targets. The
 * helpers in the anonymous namespace reduce a vector of runs to a median, a sum or an all-true.
 */
#include "bench/stall/StallReport.h"

#include "bench/ReportFrame.h"
#include "bench/SampleSet.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ostrel::bench {

namespace {

constexpr double Percent = 100.0;

// A failed run holds -1 as its dataSeconds, and that value goes into the median like any other.
double MedianSeconds(const std::vector<StallRun>& runs)
{
    std::vector<double> seconds;
    for (const StallRun& run : runs) {
        seconds.push_back(run.dataSeconds);
    }
    return SampleSet::Median(std::move(seconds));
}

// A sum rather than a median, so a single repeat in any one run still shows.
std::int64_t Repeats(const std::vector<StallRun>& runs)
{
    std::int64_t repeats = 0;
    for (const StallRun& run : runs) {
        repeats += run.serverRepeats;
    }
    return repeats;
}

// True for an empty vector.
bool AllExact(const std::vector<StallRun>& runs)
{
    return std::all_of(runs.begin(), runs.end(), [](const StallRun& run) { return run.exact; });
}

}  // namespace

StallReport::StallReport(StallResults results, StallOptions options)
    : results_(std::move(results))
    , options_(std::move(options))
{
}

void StallReport::Print(std::FILE* out) const
{
    ReportFrame::PrintHeading(out, "Ostrel GUI-stall benchmark", options_.repeat, results_.loadProcesses);
    std::fprintf(out,
                 "A plain transfer of %llu MB through tftpd-hpa (and a relay that counts), as the application\n"
                 "runs it; in the held runs the thread that watches it (the window's) sleeps %d ms from a\n"
                 "quarter of the file on. Time until the data is done; server repeats over all runs.\n\n",
                 static_cast<unsigned long long>(results_.sizeMB), results_.holdMs);
    std::fprintf(out, "%-8s %10s %10s %8s %16s %16s %s\n", "", "free s", "held s", "longer", "repeats free",
                 "repeats held", "files");
    for (const StallCase& stallCase : results_.cases) {
        PrintCase(out, stallCase);
    }
}

void StallReport::PrintCase(std::FILE* out, const StallCase& stallCase) const
{
    const double free = MedianSeconds(stallCase.free);
    const double held = MedianSeconds(stallCase.held);
    // Example: free 2.000 s and held 2.080 s give 0.04, printed as +4.0%. A free median of 0 or
    // less gives 0 rather than a division.
    const double growth = free > 0 ? held / free - 1 : 0;
    // Only the held side's repeats decide the verdict; the free side's are printed for comparison.
    const std::int64_t heldRepeats = Repeats(stallCase.held);
    const bool exact = AllExact(stallCase.free) && AllExact(stallCase.held);
    std::fprintf(out, "%-8s %10.3f %10.3f %+7.1f%% %16lld %16lld %s\n", stallCase.send ? "send" : "receive", free, held,
                 growth * Percent, static_cast<long long>(Repeats(stallCase.free)), static_cast<long long>(heldRepeats),
                 exact ? "byte-exact" : "NOT byte-exact");
    // The comparison is strict, so exactly 5 % longer fails the growth target.
    std::fprintf(out, "         (targets: less than %.0f %% longer: %s; the server repeats nothing: %s)\n",
                 MostGrowth * Percent, ReportFrame::Verdict(growth < MostGrowth),
                 ReportFrame::Verdict(heldRepeats == 0));
}

}  // namespace ostrel::bench
