#pragma once
// The robustness run's words and tables: a line for each run as it ends,
// an entry for each failed transfer, and at the end a table of every run
// and the totals of each part, in Markdown, to paste where the figures go.

#include "bench/trust/RunSummary.h"
#include "bench/trust/TrustOptions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ostrel::bench {

class TrustReport {
public:
    static std::string RunLine(const RunSummary& summary);
    static std::string FailureEntry(const RunSummary& summary, const TransferOutcome& outcome);
    static void Print(std::FILE* out, const std::vector<RunSummary>& summaries, const TrustOptions& options,
                      int spinners);

private:
    static void PrintSettings(std::FILE* out, const TrustOptions& options, int spinners);
    static void PrintRuns(std::FILE* out, const std::vector<RunSummary>& summaries);
    static void PrintTotals(std::FILE* out, const std::vector<RunSummary>& summaries);
    // "send 3.2 s, receive 6.4 s" for runs of a few transfers.
    static std::string Durations(const RunSummary& summary);
    static std::string Packets(const TransferCounts& counts);
    static std::string Ratio(const TransferCounts& counts);
    // Datagrams Ostrel sent beyond the fewest its files needed (negative
    // when transfers failed early).
    static std::string Extra(const RunSummary& summary);
};

}  // namespace ostrel::bench
