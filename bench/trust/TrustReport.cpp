/*
 * Turns the robustness run's results into text: a one-line summary for each run, a multi-line
 * entry for each failed transfer, and at the end a settings line followed by two Markdown tables.
 * All members are static and keep no state, so any of them can be called at any time. Packets,
 * Ratio, Extra and Durations each build one column of the run table and are also reused in the
 * stderr run line. The private helpers group digits, compute the sent/received ratio, and explain
 * why a transfer failed.
 */
#include "bench/trust/TrustReport.h"

#include "bench/ReportFrame.h"
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <map>

namespace ostrel::bench {

namespace {

// Runs of this many transfers or fewer show each transfer's time.
constexpr int MostTransfersShownOneByOne = 2;
// Rates are held as fractions, so 0.015 is printed as 1.5 %.
constexpr double PercentPerUnit = 100;

// Adds a comma every three digits, counting from the right. For 1234567 the reversed text grows to
// "765,432,1" and comes back as "1,234,567". The do-while loop writes "0" for zero.
std::string Grouped(std::uint64_t value)
{
    // Built from the back, a digit at a time (GCC 12 warns falsely,
    // -Wrestrict, on inserting into the string).
    constexpr std::uint64_t Base = 10;
    constexpr int DigitsPerGroup = 3;
    std::string reversed;
    int digits = 0;
    do {
        if (digits > 0 && digits % DigitsPerGroup == 0) {
            reversed += ',';
        }
        reversed += static_cast<char>('0' + value % Base);
        value /= Base;
        ++digits;
    } while (value > 0);
    // Reverses the digits back into reading order.
    return {reversed.rbegin(), reversed.rend()};
}

// Returns 0 rather than dividing by zero when nothing was received. PrintTotals then counts such a
// run as ratio 0 when it looks for the lowest and highest.
double RatioOf(const TransferCounts& counts)
{
    return counts.ClientReceived() == 0
        ? 0
        : static_cast<double>(counts.ClientSent()) / static_cast<double>(counts.ClientReceived());
}

// The checks run in order, and the first one that matches wins. A timeout hides whatever else was
// reported. An empty stage means the child printed no report, so only its exit code is shown. The
// last branch is reached only when the child reported success and was not killed.
std::string Why(const TransferOutcome& outcome)
{
    if (outcome.timedOut) {
        return "killed at the time limit";
    }
    if (outcome.stage.empty()) {
        return "no report (exit " + std::to_string(outcome.exitCode) + ")";
    }
    if (!outcome.reportedSuccess) {
        return "stage " + outcome.stage + ", code " + outcome.code + ", \"" + outcome.text + "\"";
    }
    return "reported success, but the file is not intact";
}

}  // namespace

std::string TrustReport::Packets(const TransferCounts& counts)
{
    // Written as "sent / received", for example "2,052 / 2,050".
    return Grouped(counts.ClientSent()) + " / " + Grouped(counts.ClientReceived());
}

std::string TrustReport::Ratio(const TransferCounts& counts)
{
    // Shows "n/a" where RatioOf would give 0, so that a run with nothing received is not mistaken
    // for a real ratio.
    return counts.ClientReceived() == 0 ? "n/a" : ReportFrame::Format("%.3f", RatioOf(counts));
}

std::string TrustReport::Durations(const RunSummary& summary)
{
    // Runs with more than two transfers get an empty column, and RunLine then adds no trailing
    // part.
    if (summary.Count() > MostTransfersShownOneByOne) {
        return {};
    }
    std::string text;
    for (const TransferOutcome& outcome : summary.transfers) {
        // Adds the "; " separator before every transfer except the first.
        text += text.empty() ? "" : "; ";
        text += outcome.plan.Direction();
        if (!outcome.Ok()) {
            text += ReportFrame::Format(" FAILED after %.1f s", outcome.wholeSeconds);
            continue;
        }
        text += ReportFrame::Format(" %.1f s", outcome.wholeSeconds);
        // A receive ends a 3 s wait after its data: the data's own time too.
        if (!outcome.plan.send) {
            text += ReportFrame::Format(" (data %.1f s)", outcome.dataSeconds);
        }
        text += ", ratio " + Ratio(outcome.counts);
    }
    return text;
}

// The difference is taken in signed arithmetic, and the sign is written separately because Grouped
// takes only unsigned values. For example, 2,050 sent against a least of 2,052 gives -2, which is
// written as "-2".
std::string TrustReport::Extra(const RunSummary& summary)
{
    const auto sent = static_cast<long long>(summary.Counts().ClientSent());
    const auto extra = sent - static_cast<long long>(summary.LeastSent());
    // Appended, not added to a literal: GCC 12 warns falsely (-Wrestrict).
    std::string text(extra < 0 ? 1 : 0, '-');
    text += Grouped(static_cast<std::uint64_t>(extra < 0 ? -extra : extra));
    return text;
}

std::string TrustReport::RunLine(const RunSummary& summary)
{
    const TransferCounts counts = summary.Counts();
    std::string line = summary.part + ", run " + std::to_string(summary.run) + "/" + std::to_string(summary.runs) +
        ": " + std::to_string(summary.OkCount()) + " of " + std::to_string(summary.Count()) + " byte-exact in " +
        ReportFrame::Format("%.1f s", summary.wallSeconds) + "; Ostrel sent / received " + Packets(counts) +
        " packets (" + Ratio(counts) + "), " + Extra(summary) + " above the least";
    const std::string durations = Durations(summary);
    // Avoids a trailing "; " when Durations is empty.
    return durations.empty() ? line : line + "; " + durations;
}

std::string TrustReport::FailureEntry(const RunSummary& summary, const TransferOutcome& outcome)
{
    const TransferCounts& c = outcome.counts;
    std::string entry = summary.part + ", run " + std::to_string(summary.run) + "/" + std::to_string(summary.runs) +
        ", " + outcome.plan.Direction() + " " + outcome.plan.name + ": " + Why(outcome) + "; file " +
        (outcome.intact ? "intact" : "not intact") + "; after " + ReportFrame::Format("%.1f s", outcome.wholeSeconds) +
        "\n  relay: client sent " + Grouped(c.toServer.arrived) + " (" + Grouped(c.toServer.dropped) + " lost, " +
        Grouped(c.toServer.duplicated) + " doubled, " + Grouped(c.toServer.reordered) + " held back), server sent " +
        Grouped(c.toClient.arrived) + " (" + Grouped(c.toClient.dropped) + " lost, " + Grouped(c.toClient.duplicated) +
        " doubled, " + Grouped(c.toClient.reordered) + " held back), client received " + Grouped(c.toClient.delivered) +
        ", server ports " + std::to_string(c.serverPorts) + "\n  report:\n";
    // An empty report becomes "(none)\n", so the loop always adds at least one line and pop_back
    // has a character to remove.
    std::string output = outcome.output.empty() ? "(none)\n" : outcome.output;
    // Each report line is indented by four spaces. When there is no further newline, find returns
    // npos: substr then takes the rest of the text, and start jumps to the end, which stops the
    // loop.
    for (std::size_t start = 0; start < output.size();) {
        const std::size_t end = output.find('\n', start);
        entry += "    " + output.substr(start, end - start) + "\n";
        start = end == std::string::npos ? output.size() : end + 1;
    }
    // Drops the final newline, so the caller decides how entries are separated.
    entry.pop_back();
    return entry;
}

void TrustReport::Print(std::FILE* out, const std::vector<RunSummary>& summaries, const TrustOptions& options,
                        int spinners)
{
    // The order is fixed: the settings line, then the table of runs, then the table of totals.
    PrintSettings(out, options, spinners);
    PrintRuns(out, summaries);
    PrintTotals(out, summaries);
}

void TrustReport::PrintSettings(std::FILE* out, const TrustOptions& options, int spinners)
{
    // The temporary string from the concatenation lives until the end of the full expression, so
    // its c_str stays valid while fprintf runs.
    std::fprintf(out, "Machine: %s.",
                 spinners > 0 ? ("busy (" + std::to_string(spinners) + " spinning processes)").c_str() : "quiet");
    if (options.load) {
        std::fprintf(out, " Load: %d transfers of %" PRIu64 " KB at once.", options.loadTransfers, options.loadSizeKB);
    }
    if (options.slowServer) {
        std::fprintf(out, " Slow server: %" PRIu64 " KB, tftpd-hpa -T %d.", options.slowSizeKB,
                     options.slowRetransmitUs);
    }
    if (options.faults) {
        const FaultSettings& f = options.faultSettings;
        std::fprintf(out,
                     " Faults: %" PRIu64 " KB, loss %.1f %%, duplication %.1f %%, reordering %.1f %%, delay %.1f ms"
                     " each way, seed %" PRIu64 ".",
                     options.faultSizeKB, f.lossRate * PercentPerUnit, f.duplicateRate * PercentPerUnit,
                     f.reorderRate * PercentPerUnit, std::chrono::duration<double, std::milli>(f.oneWayDelay).count(),
                     f.seed);
    }
    std::fprintf(out, "\n\n");
}

void TrustReport::PrintRuns(std::FILE* out, const std::vector<RunSummary>& summaries)
{
    std::fprintf(out,
                 "| Part | Run | Byte-exact | Wall s | Ostrel sent / received | Ratio | Sent above the least "
                 "| Each transfer |\n");
    std::fprintf(out, "|---|---|---|---|---|---|---|---|\n");
    for (const RunSummary& s : summaries) {
        const TransferCounts counts = s.Counts();
        std::fprintf(out, "| %s | %d/%d | %d of %d | %.1f | %s | %s | %s | %s |\n", s.part.c_str(), s.run, s.runs,
                     s.OkCount(), s.Count(), s.wallSeconds, Packets(counts).c_str(), Ratio(counts).c_str(),
                     Extra(s).c_str(), Durations(s).c_str());
    }
    std::fprintf(out, "\n");
}

void TrustReport::PrintTotals(std::FILE* out, const std::vector<RunSummary>& summaries)
{
    struct Total {
        int ok = 0;
        int count = 0;
        int exactRuns = 0;
        int runs = 0;
        double lowestRatio = 0;
        double highestRatio = 0;
    };
    std::vector<std::string> order;
    // std::map sorts parts by name, so the `order` vector keeps the parts in the order they first
    // appear in `summaries`, and the table is printed in that order.
    std::map<std::string, Total> totals;
    for (const RunSummary& s : summaries) {
        if (totals.find(s.part) == totals.end()) {
            order.push_back(s.part);
        }
        Total& t = totals[s.part];
        const double ratio = RatioOf(s.Counts());
        // The first run of a part sets both bounds, so the default of 0 never becomes a lowest or
        // highest ratio that no run had.
        t.lowestRatio = t.runs == 0 ? ratio : std::min(t.lowestRatio, ratio);
        t.highestRatio = t.runs == 0 ? ratio : std::max(t.highestRatio, ratio);
        t.ok += s.OkCount();
        t.count += s.Count();
        // A run counts as all exact only when every one of its transfers is OK.
        t.exactRuns += s.OkCount() == s.Count() ? 1 : 0;
        ++t.runs;
    }
    std::fprintf(out, "| Part | Byte-exact transfers | Runs all exact | Sent / received ratio |\n");
    std::fprintf(out, "|---|---|---|---|\n");
    for (const std::string& part : order) {
        const Total& t = totals[part];
        std::fprintf(out, "| %s | %d of %d | %d of %d | %.3f to %.3f |\n", part.c_str(), t.ok, t.count, t.exactRuns,
                     t.runs, t.lowestRatio, t.highestRatio);
    }
}

}  // namespace ostrel::bench
