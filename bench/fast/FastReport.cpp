/*
 * Turns the collected cases into Markdown tables on one FILE stream, holding the results and
 * options by reference, so both must outlive the report. Print writes the heading, the
 * side-by-side table, every case, the window comparison, the fault table and the targets, in that
 * order. The side-by-side table and the targets look cases up through Find, which sees only the
 * main rows. The window and fault tables scan all cases with their own filters. Every throughput
 * figure comes from MBps: the file size over the median data seconds.
 */
#include "bench/fast/FastReport.h"

#include "bench/ReportFrame.h"
#include "engine/TFTP_Options.h"

#include <set>

namespace ostrel::bench {

namespace {

// Sizes are held in KiB and printed in MB of 2^20 bytes, so 1024 KiB make one MB.
constexpr double KiBPerMB = 1024;
constexpr double MicrosecondsPerMs = 1000;
// Targets for Ostrel fast: 100 times plain where atftpd grants a window, 3 times plain on
// tftpd-hpa, which grants none, and at least as fast as atftp (AsFast).
constexpr double PlainFactorWindowed = 100;
constexpr double PlainFactorBlockOnly = 3;
constexpr double AsFast = 1;

// Printed in place of a figure or ratio for a case that was not measured.
constexpr const char* NotMeasured = "-";

}  // namespace

FastReport::FastReport(const FastResults& results, const FastOptions& options)
    : results_(results)
    , options_(options)
{
}

const char* FastReport::ServerName(FastServer server)
{
    // Any server other than tftpd-hpa is named atftpd.
    return server == FastServer::TftpdHpa ? "tftpd-hpa" : "atftpd";
}

std::string FastReport::DelayName(std::chrono::microseconds delay)
{
    // Direct is -1 microseconds and means no relay, so it gets a word instead of a negative time.
    if (delay == FastOptions::Direct) {
        return "direct";
    }
    // Microseconds become milliseconds through %g: 500 prints as "0.5 ms", 5000 as "5 ms" and 0 as
    // "0 ms".
    return ReportFrame::Format("%g ms", static_cast<double>(delay.count()) / MicrosecondsPerMs);
}

std::string FastReport::ClientTag(FastClient client)
{
    // Tags go into file names, so they hold no spaces; Atftp leaves the switch and takes the final
    // return.
    switch (client) {
    case FastClient::OstrelPlain:
        return "ostrel-plain";
    case FastClient::OstrelFast:
        return "ostrel-fast";
    case FastClient::TftpHpa:
        return "tftp-hpa";
    case FastClient::Atftp:
        break;
    }
    return "atftp";
}

// Only the clients that ask for a window carry its size, so their window-comparison rows stay
// apart; plain Ostrel and tftp-hpa return bare names.
std::string FastReport::ClientLabel(const FastCase& fastCase)
{
    std::string label;
    switch (fastCase.client) {
    case FastClient::OstrelPlain:
        return "Ostrel plain";
    case FastClient::TftpHpa:
        return "tftp-hpa";
    case FastClient::OstrelFast:
        label = "Ostrel fast";
        break;
    case FastClient::Atftp:
        label = "atftp";
        break;
    }
    // Ostrel fast at window 32 becomes "Ostrel fast w32".
    return label + " w" + std::to_string(fastCase.window);
}

double FastReport::MBps(const FastCase& fastCase)
{
    // KiB go to MB, then over the median data seconds: 32768 KiB moved in a median of 2 s gives 32
    // / 2 = 16 MB/s.
    return static_cast<double>(fastCase.sizeKiB) / KiBPerMB / fastCase.samples.MedianDataSeconds();
}

std::string FastReport::Figure(const FastCase* fastCase)
{
    if (fastCase == nullptr) {
        return NotMeasured;
    }
    // Three significant digits and then the size: 12.345 MB/s on 32768 KiB prints "12.3 (32 MB)".
    return ReportFrame::Format("%.3g", MBps(*fastCase)) + " (" + Size(fastCase->sizeKiB) + ")";
}

std::string FastReport::Ratio(const FastCase* over, const FastCase* under, const char* format)
{
    // If either side is absent, the ratio column shows a dash rather than a division.
    if (over == nullptr || under == nullptr) {
        return NotMeasured;
    }
    return ReportFrame::Format(format, MBps(*over) / MBps(*under));
}

std::string FastReport::Size(std::uint64_t sizeKiB)
{
    // Whole MB where the size divides by 1024 KiB, KB otherwise: 32768 gives "32 MB", 1500 gives
    // "1500 KB".
    const auto kib = static_cast<double>(sizeKiB);
    return sizeKiB % static_cast<std::uint64_t>(KiBPerMB) == 0 ? ReportFrame::Format("%.0f MB", kib / KiBPerMB)
                                                               : ReportFrame::Format("%.0f KB", kib);
}

const FastCase* FastReport::Find(FastServer server, std::chrono::microseconds delay, Direction direction,
                                 FastClient client) const
{
    // A linear scan that returns the first match. Window-comparison and fault cases are skipped,
    // so only the main rows of each server, delay and direction are found.
    for (const FastCase& c : results_.cases) {
        if (!c.windowComparison && !c.faults && c.server == server && c.delay == delay && c.direction == direction &&
            c.client == client) {
            return &c;
        }
    }
    return nullptr;
}

void FastReport::Print(std::FILE* out) const
{
    // The window and fault sections print nothing when their options are empty.
    PrintHeading(out);
    PrintSideBySide(out);
    PrintCases(out);
    PrintWindows(out);
    PrintFaults(out);
    PrintTargets(out);
}

void FastReport::PrintHeading(std::FILE* out) const
{
    // The busy label is a temporary string whose c_str stays valid until this call returns.
    // Lock-step sizes are sampled at 1 µs, 2 ms and 10 ms. The windowed size is taken at Direct,
    // the size MakeCase gives windowed cases at every delay.
    std::fprintf(
        out,
        "Fast transfers, %s, %s, %s, medians of %d runs, %s. Lock-step transfers move %s below\n"
        "2 ms one way, %s below 10 ms, %s from there; windowed ones %s.\n\n",
        ReportFrame::Today().c_str(), ReportFrame::System().c_str(),
        results_.loadProcesses > 0 ? ("busy: " + std::to_string(results_.loadProcesses) + " spinning processes").c_str()
                                   : "quiet",
        options_.repeat, "MB = 2^20 bytes", Size(options_.LockStepSizeKiB(std::chrono::microseconds(1))).c_str(),
        Size(options_.LockStepSizeKiB(std::chrono::microseconds(2000))).c_str(),
        Size(options_.LockStepSizeKiB(std::chrono::microseconds(10000))).c_str(),
        Size(options_.LockStepSizeKiB(FastOptions::Direct)).c_str());
}

void FastReport::PrintSideBySide(std::FILE* out) const
{
    std::fprintf(out,
                 "| Server | One way | Direction | Ostrel plain | Ostrel fast | tftp-hpa | atftp | fast / plain "
                 "| fast / atftp | plain / tftp-hpa |\n|---|---|---|---|---|---|---|---|---|---|\n");
    // One row per server, delay and direction, in the options' order. Each client column is a
    // separate Find, and a case that was not measured shows a dash.
    for (const FastServer server : options_.servers) {
        for (const std::chrono::microseconds delay : options_.delays) {
            for (const Direction direction : {Direction::Send, Direction::Receive}) {
                const FastCase* plain = Find(server, delay, direction, FastClient::OstrelPlain);
                const FastCase* fast = Find(server, delay, direction, FastClient::OstrelFast);
                const FastCase* tftp = Find(server, delay, direction, FastClient::TftpHpa);
                const FastCase* atftp = Find(server, delay, direction, FastClient::Atftp);
                // Fast over plain is printed with three significant digits; fast over atftp and
                // plain over tftp-hpa with two decimals.
                std::fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", ServerName(server),
                             DelayName(delay).c_str(), DirectionName(direction), Figure(plain).c_str(),
                             Figure(fast).c_str(), Figure(tftp).c_str(), Figure(atftp).c_str(),
                             Ratio(fast, plain, "%.3g").c_str(), Ratio(fast, atftp, "%.2f").c_str(),
                             Ratio(plain, tftp, "%.2f").c_str());
            }
        }
    }
    std::fprintf(out, "\nMB/s, medians (file size in brackets).\n\n");
}

void FastReport::PrintCases(std::FILE* out) const
{
    std::fprintf(out,
                 "| Server | One way | Direction | Client | Size | MB/s | range | CPU s | peak RSS MB "
                 "| granted block / window |\n|---|---|---|---|---|---|---|---|---|---|\n");
    // Every case, window-comparison and fault ones included, in the order the runner appended
    // them.
    for (const FastCase& c : results_.cases) {
        const double size = static_cast<double>(c.sizeKiB) / KiBPerMB;
        std::string granted = "-";
        // Only Ostrel runs note what the server granted; other clients keep 0 and show a dash.
        if (c.grantedBlockSize > 0) {
            granted = std::to_string(c.grantedBlockSize) + " / " + std::to_string(c.grantedWindowSize);
        }
        // The range divides the size by the slowest and the fastest data seconds, so it reads from
        // lowest to highest MB/s; RSS goes from KiB to MB.
        std::fprintf(out, "| %s | %s | %s | %s | %s | %.3g | %.3g–%.3g | %.3f | %.1f | %s |\n", ServerName(c.server),
                     DelayName(c.delay).c_str(), DirectionName(c.direction), ClientLabel(c).c_str(),
                     Size(c.sizeKiB).c_str(), MBps(c), size / c.samples.SlowestDataSeconds(),
                     size / c.samples.FastestDataSeconds(), c.samples.MedianCpuSeconds(),
                     static_cast<double>(c.samples.MedianMaxRssKiB()) / KiBPerMB, granted.c_str());
    }
    std::fprintf(out, "\n");
}

void FastReport::PrintWindows(std::FILE* out) const
{
    if (options_.windows.empty()) {
        return;
    }
    // The delay named is the last configured one with Direct clamped to 0, so it reads as 0 ms.
    // MeasureWindows uses the same delay.
    std::fprintf(out,
                 "Window sizes against atftpd at %s one way (Ostrel's smaller windows: the relay lowers its "
                 "request; larger ones it cannot ask for):\n\n| Window | Direction | Ostrel fast MB/s | atftp MB/s |\n"
                 "|---|---|---|---|\n",
                 DelayName(std::max(options_.delays.back(), std::chrono::microseconds(0))).c_str());
    // The window Ostrel asks for comes from the main rows.
    std::set<int> windows(options_.windows.begin(), options_.windows.end());
    // The requested window is added so its row shows the main rows' figures; the set also drops
    // duplicate windows and sorts them.
    windows.insert(TFTP_Options::RequestedWindowSize);
    for (const int window : windows) {
        for (const Direction direction : {Direction::Send, Direction::Receive}) {
            std::string ostrel = "-";
            std::string atftp = "-";
            for (const FastCase& c : results_.cases) {
                // windowComparison is not checked here, so main-row cases at the requested window
                // on atftpd fill the table too; fault cases are left out.
                const bool longest = c.delay == std::max(options_.delays.back(), std::chrono::microseconds(0));
                if (c.server != FastServer::Atftpd || !longest || c.direction != direction || c.window != window ||
                    c.faults) {
                    continue;
                }
                // A later match for the same column replaces an earlier one, and any client other
                // than Ostrel fast lands in the atftp column.
                char figure[32];
                std::snprintf(figure, sizeof figure, "%.3g", MBps(c));
                (c.client == FastClient::OstrelFast ? ostrel : atftp) = figure;
            }
            std::fprintf(out, "| %d | %s | %s | %s |\n", window, DirectionName(direction), ostrel.c_str(),
                         atftp.c_str());
        }
    }
    std::fprintf(out, "\n");
}

void FastReport::PrintFaults(std::FILE* out) const
{
    if (options_.faults.empty()) {
        return;
    }
    std::fprintf(out,
                 "Under faults, %s asking for options (loss / duplication / reordering each way; sent per block: "
                 "the datagrams the file's sender sent per block of the file, every run):\n\n"
                 "| Server | Faults | Direction | Client | MB/s (range) | sent per block | gave up |\n"
                 "|---|---|---|---|---|---|---|\n",
                 Size(options_.faultSizeKiB).c_str());
    // Fault rates are fractions and print as percentages: 0.01 shows as 1.
    constexpr double Percent = 100.0;
    for (const FastCase& c : results_.cases) {
        if (!c.faults) {
            continue;
        }
        std::string perBlock;
        // One entry per successful run, joined with commas, for example "1.02, 1.05, 1.03".
        for (const double each : c.sentPerBlock) {
            char figure[16];
            std::snprintf(figure, sizeof figure, "%s%.2f", perBlock.empty() ? "" : ", ", each);
            perBlock += figure;
        }
        const double size = static_cast<double>(c.sizeKiB) / KiBPerMB;
        char speed[64] = "-";
        // sentPerBlock gets one entry per successful run through a relay, so an empty list means
        // every run gave up and the speed stays a dash.
        if (!c.sentPerBlock.empty()) {
            std::snprintf(speed, sizeof speed, "%.3g (%.3g–%.3g)", MBps(c), size / c.samples.SlowestDataSeconds(),
                          size / c.samples.FastestDataSeconds());
        }
        // The gave-up column reads as failed runs out of the configured repeat count.
        std::fprintf(out, "| %s | %g / %g / %g %% | %s | %s | %s | %s | %d of %d |\n", ServerName(c.server),
                     c.faults->lossRate * Percent, c.faults->duplicateRate * Percent, c.faults->reorderRate * Percent,
                     DirectionName(c.direction), ClientLabel(c).c_str(), speed, perBlock.c_str(), c.failedRuns,
                     options_.repeat);
    }
    std::fprintf(out, "\n");
}

void FastReport::PrintTarget(std::FILE* out, const char* what, FastServer server, std::chrono::microseconds delay,
                             FastClient other, double factor) const
{
    // Each direction is judged on its own and skipped silently when either client was not measured
    // there.
    for (const Direction direction : {Direction::Send, Direction::Receive}) {
        const FastCase* fast = Find(server, delay, direction, FastClient::OstrelFast);
        const FastCase* versus = Find(server, delay, direction, other);
        if (fast == nullptr || versus == nullptr) {
            continue;
        }
        // For example, 40 MB/s against 0.35 MB/s gives 114.29 times, which meets a target of 100.
        const double ratio = MBps(*fast) / MBps(*versus);
        std::fprintf(out, "- %s, %s, %s %s: %.2f times (target %g): %s\n", what, ServerName(server),
                     DelayName(delay).c_str(), DirectionName(direction), ratio, factor,
                     ReportFrame::Verdict(ratio >= factor));
    }
}

void FastReport::PrintTargets(std::FILE* out) const
{
    // The targets treat the last configured delay as the long round trip.
    const std::chrono::microseconds longest = options_.delays.back();
    std::fprintf(out, "Targets:\n");
    // The ones for a long round trip; the loopback ones follow.
    if (longest > std::chrono::microseconds(0)) {
        PrintTarget(out, "Ostrel fast against atftp", FastServer::Atftpd, longest, FastClient::Atftp, AsFast);
        PrintTarget(out, "Ostrel fast against Ostrel plain", FastServer::Atftpd, longest, FastClient::OstrelPlain,
                    PlainFactorWindowed);
        PrintTarget(out, "Ostrel fast against Ostrel plain", FastServer::TftpdHpa, longest, FastClient::OstrelPlain,
                    PlainFactorBlockOnly);
    }
    // Parity with atftp is also checked at each loopback delay, Direct and 0, through the main
    // rows at that delay.
    for (const std::chrono::microseconds delay : options_.delays) {
        if (delay <= std::chrono::microseconds(0)) {
            PrintTarget(out, "Ostrel fast against atftp", FastServer::Atftpd, delay, FastClient::Atftp, AsFast);
        }
    }
}

}  // namespace ostrel::bench
