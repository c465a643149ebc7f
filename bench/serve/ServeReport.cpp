/*
 * Prints ServeResults as a text report: a heading, then one table per part, then the target lines,
 * the memory section and any notes. Each table lists the rows of its part in the order they are
 * stored. The target lines look up rows by part, server, client name and client count, and compare
 * Ostrel's row with another server's. The memory figures are derived from each server's Memory
 * reference row and its single-client and fetchClients-client tftp-hpa fetch rows.
 */
#include "bench/serve/ServeReport.h"

#include "bench/ReportFrame.h"

#include <algorithm>
#include <set>
#include <string>

namespace ostrel::bench {

namespace {

// Binary megabytes, 1,048,576 bytes, as the heading tells the reader.
constexpr double BytesPerMB = 1024.0 * 1024.0;
// Matched against ServeRow::server, so it has to be the same text the runner writes for Ostrel's
// rows.
constexpr const char* Ostrel = "ostrel";

}  // namespace

double ServeRow::MBPerSecond() const
{
    // All clients' bytes over the whole time. For example, 8 MiB each times 20 clients over 4 s
    // gives 40 MB/s. A time of zero gives 0 instead of a division by zero.
    return seconds > 0 ? static_cast<double>(bytesEach) * clients / BytesPerMB / seconds : 0;
}

// Linear scan that returns the first matching row, or nullptr when none matches; every caller
// checks for null first.
const ServeRow* ServeResults::Find(ServePart part, const std::string& server, const std::string& client,
                                   int clients) const
{
    for (const ServeRow& row : rows) {
        if (row.part == part && row.server == server && row.client == client && row.clients == clients) {
            return &row;
        }
    }
    return nullptr;
}

ServeReport::ServeReport(const ServeResults& results, const ServeOptions& options)
    : results_(results)
    , options_(options)
{
}

void ServeReport::Print(std::FILE* out) const
{
    PrintHeading(out);
    PrintPart(out, ServePart::Fetch, "Fetches: clients at once fetching the same file");
    PrintFetchTargets(out);
    PrintPart(out, ServePart::Upload, "Uploads: clients at once sending a file each");
    PrintPart(out, ServePart::Delayed, "Delayed link: 5 ms each way, one U-Boot-like client");
    PrintDelayedTarget(out);
    PrintPart(out, ServePart::Faults, "Faulty link: 5 % loss, duplicates and reordering, clients each way");
    PrintMemory(out);
    for (const std::string& note : results_.notes) {
        std::fprintf(out, "%s\n", note.c_str());
    }
}

void ServeReport::PrintHeading(std::FILE* out) const
{
    ReportFrame::PrintHeading(out, "Ostrel server benchmark", options_.repeat, results_.loadProcesses);
    std::fprintf(out,
                 "Time runs from the first client's start to the last one's end; MB/s is all clients'\n"
                 "bytes over it (MB = 1,048,576 bytes). Server CPU and peak RSS are the server's and its\n"
                 "forked children's while the clients ran. One client talks to the server directly; many\n"
                 "come through a relay that gives each a loopback address of its own, as devices have.\n");
}

void ServeReport::PrintPart(std::FILE* out, ServePart part, const char* title) const
{
    // The column widths here match the row format below, so headers line up with values.
    std::fprintf(out, "\n%s\n%-10s %-16s %7s %9s %10s %9s %10s %12s  %s\n", title, "server", "client", "clients",
                 "KiB each", "MB/s", "slowest s", "median s", "CPU s / KiB", "files");
    for (const ServeRow& row : results_.rows) {
        if (row.part != part) {
            continue;
        }
        char cost[48];
        // CPU seconds and peak RSS share one 12-wide column as "cpu / KiB".
        std::snprintf(cost, sizeof cost, "%.2f / %ld", row.serverCpuSeconds, row.serverPeakRssKiB);
        // bytesEach is truncated to whole KiB for display.
        std::fprintf(out, "%-10s %-16s %7d %9llu %10.2f %9.2f %10.2f %12s  %s\n", row.server.c_str(),
                     row.client.c_str(), row.clients, static_cast<unsigned long long>(row.bytesEach / 1024),
                     row.MBPerSecond(), row.slowestSeconds, row.medianSeconds, cost, row.note.c_str());
    }
}

void ServeReport::PrintFetchTargets(std::FILE* out) const
{
    // The set lists each (client, count) pair once, sorted by client name and then by count.
    std::set<std::pair<std::string, int>> kinds;
    for (const ServeRow& row : results_.rows) {
        if (row.part == ServePart::Fetch) {
            kinds.insert({row.client, row.clients});
        }
    }
    for (const auto& [client, clients] : kinds) {
        const ServeRow* ostrel = results_.Find(ServePart::Fetch, Ostrel, client, clients);
        const ServeRow* fastest = nullptr;
        // Picks the non-Ostrel row with the highest MB/s for the same client and count; on a tie
        // the earlier row is kept.
        for (const ServeRow& row : results_.rows) {
            if (row.part == ServePart::Fetch && row.client == client && row.clients == clients &&
                row.server != Ostrel && (fastest == nullptr || row.MBPerSecond() > fastest->MBPerSecond())) {
                fastest = &row;
            }
        }
        if (ostrel != nullptr && fastest != nullptr) {
            // For example, Ostrel at 120 MB/s against a fastest 100 MB/s gives 1.20, which meets
            // the 1.0 target.
            const double ratio = ostrel->MBPerSecond() / fastest->MBPerSecond();
            std::fprintf(out, "  %-16s %2dx: Ostrel / fastest other (%s) %.2f (target at least %.1f: %s)\n",
                         client.c_str(), clients, fastest->server.c_str(), ratio, AgainstFastestTarget,
                         ReportFrame::Verdict(ratio >= AgainstFastestTarget));
        }
        // Only for many clients. Each client moves the same bytes, so the ratio of times equals
        // the ratio of speeds. A median of 2 s against a slowest of 5 s gives 0.40, below the 0.5
        // target.
        if (ostrel != nullptr && clients > 1) {
            const double fairness = ostrel->medianSeconds / ostrel->slowestSeconds;
            std::fprintf(out,
                         "  %-16s %2dx: Ostrel's slowest client at %.2f x the median's speed (target at "
                         "least %.1f: %s)\n",
                         client.c_str(), clients, fairness, SlowestToMedianTarget,
                         ReportFrame::Verdict(fairness >= SlowestToMedianTarget));
        }
    }
}

void ServeReport::PrintDelayedTarget(std::FILE* out) const
{
    const ServeRow* ostrel = nullptr;
    const ServeRow* atftpd = nullptr;
    for (const ServeRow& row : results_.rows) {
        if (row.part == ServePart::Delayed) {
            (row.server == Ostrel ? ostrel : atftpd) = &row;
        }
    }
    if (ostrel != nullptr && atftpd != nullptr) {
        const double ratio = ostrel->MBPerSecond() / atftpd->MBPerSecond();
        std::fprintf(out, "  Ostrel / atftpd %.2f (target at least %.1f: %s)\n", ratio, AgainstFastestTarget,
                     ReportFrame::Verdict(ratio >= AgainstFastestTarget));
    }
}

void ServeReport::PrintMemory(std::FILE* out) const
{
    std::fprintf(out, "\nServer peak RSS (KiB): one plain fetch of 1 MB, of the fetch file, and %d at once\n",
                 options_.fetchClients);
    // Each server with a Memory row gets one line, if it also has both fetch rows.
    for (const ServeRow& reference : results_.rows) {
        if (reference.part != ServePart::Memory) {
            continue;
        }
        const ServeRow* one = results_.Find(ServePart::Fetch, reference.server, "tftp-hpa", 1);
        const ServeRow* many = results_.Find(ServePart::Fetch, reference.server, "tftp-hpa", options_.fetchClients);
        if (one == nullptr || many == nullptr) {
            continue;
        }
        // Growth per extra running transfer. For example, 9000 KiB at 20 clients and 5200 KiB at 1
        // gives 3800 / 19 = 200 KiB. The integer division truncates.
        const long perTransfer = (many->serverPeakRssKiB - one->serverPeakRssKiB) / (many->clients - 1);
        // The 1 MB reference fetch against one fetch of the fetch file, so the difference is
        // growth with file size alone.
        const long withSize = one->serverPeakRssKiB - reference.serverPeakRssKiB;
        std::fprintf(out, "  %-10s %8ld %8ld %8ld: %+ld KiB per running transfer, %+ld KiB with the file's size",
                     reference.server.c_str(), reference.serverPeakRssKiB, one->serverPeakRssKiB,
                     many->serverPeakRssKiB, perTransfer, withSize);
        // Only Ostrel is held to the per-transfer target.
        if (reference.server == Ostrel) {
            std::fprintf(out, " (target under %ld per transfer: %s)", PerTransferTargetKiB,
                         ReportFrame::Verdict(perTransfer < PerTransferTargetKiB));
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace ostrel::bench
