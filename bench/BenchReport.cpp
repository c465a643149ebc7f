/*
 * Turns a run's BenchResults into a plain-text report on a FILE stream. Print writes a heading,
 * then every case of the Send direction and then every case of Receive as table rows, in the order
 * the cases are stored. Each tftp-hpa row is followed by a ratio line, which compares it with the
 * Ostrel case of the same direction, size and transfer count, found through BenchResults::Find.
 * After the table come Ostrel's completion times for single receives, then its peak-RSS growth
 * from the reference size to the last requested size. The report holds the results and options by
 * reference only, so both must outlive it.
 */
#include "bench/BenchReport.h"

#include "bench/ReportFrame.h"

#include <string>

namespace ostrel::bench {

using ReportFrame::Fixed;
using ReportFrame::Verdict;

BenchReport::BenchReport(const BenchResults& results, const BenchOptions& options)
    : results_(results)
    , options_(options)
{
}

const char* BenchReport::ClientName(Client client)
{
    // Any client other than Ostrel is named tftp-hpa.
    return client == Client::Ostrel ? "Ostrel" : "tftp-hpa";
}

std::uint64_t BenchReport::Blocks(std::uint64_t sizeMB)
{
    // Every whole-MB size is a multiple of 512, so the last DATA packet is empty and the +1 counts
    // it: 1 MB gives 1048576 / 512 + 1 = 2049 blocks.
    return sizeMB * BytesPerMB / DataBytesPerBlock + 1;
}

void BenchReport::Print(std::FILE* out) const
{
    PrintHeading(out);
    // Sends come before receives whatever order the cases are stored in; within a direction the
    // stored order is kept.
    for (const Direction direction : {Direction::Send, Direction::Receive}) {
        for (const BenchCase& c : results_.cases) {
            if (c.direction != direction) {
                continue;
            }
            PrintRow(out, c);
            // Only tftp-hpa rows get a ratio line, so each pair prints one; PrintRatio prints
            // nothing when no matching Ostrel case exists.
            if (c.client == Client::TftpHpa) {
                PrintRatio(out, c);
            }
        }
    }
    PrintCompletionTimes(out);
    PrintMemory(out);
}

void BenchReport::PrintHeading(std::FILE* out) const
{
    std::fprintf(out, "\nOstrel benchmark, %s, %d cores, %s, loopback to tftpd-hpa\n", ReportFrame::Today().c_str(),
                 ReportFrame::Cores(), ReportFrame::System().c_str());
    // loadProcesses is 0 when no CPU load ran.
    if (results_.loadProcesses > 0) {
        std::fprintf(out, "BUSY: %d processes spinning (one per core) for the whole run.\n", results_.loadProcesses);
    } else {
        std::fprintf(out, "No load of the benchmark's own besides the transfers.\n");
    }
    std::fprintf(out,
                 "Medians of %d runs (MB/s range: slowest-fastest run; all runs: the bytes of every run\n"
                 "over their times added up). MB = 1,048,576 bytes; a block is one DATA packet of 512 bytes.\n",
                 options_.repeat);
    std::fprintf(out,
                 "Time runs from starting the client process to the acknowledgement of the last block;\n"
                 "CPU and peak RSS are the client process's own (wait4 rusage). NxS MB: N transfers\n"
                 "at once, Ostrel's in one process, tftp-hpa's in N; time until the last one's data\n"
                 "is done, MB/s and blocks/s of all together, CPU added up, the largest RSS.\n\n");
    std::fprintf(out, "%-8s %10s  %-9s %9s %13s %9s %10s %7s %9s %13s\n", "", "size", "client", "MB/s", "(range)",
                 "all runs", "blocks/s", "CPU s", "CPU us/bl", "peak RSS KiB");
}

void BenchReport::PrintRow(std::FILE* out, const BenchCase& benchCase) const
{
    const double seconds = benchCase.samples.MedianDataSeconds();
    // Figures are multiplied by the transfer count and set against one median time: 4 transfers of
    // 100 MB count 400 MB and 4 × 204801 blocks.
    const double megabytes = static_cast<double>(benchCase.sizeMB) * benchCase.transfers;
    const double blocks = static_cast<double>(Blocks(benchCase.sizeMB)) * benchCase.transfers;
    const double cpuSeconds = benchCase.samples.MedianCpuSeconds();
    std::string size = benchCase.transfers > 1 ? std::to_string(benchCase.transfers) + "x" : std::string();
    size += std::to_string(benchCase.sizeMB);
    size += " MB";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain
    // of + that starts from a literal.
    std::string range = "(";
    // The slowest run gives the lowest MB/s, so the range reads low to high: 100 MB in 2.0 s and
    // 1.6 s gives (50.00-62.50).
    range += Fixed(megabytes / benchCase.samples.SlowestDataSeconds());
    range += '-';
    range += Fixed(megabytes / benchCase.samples.FastestDataSeconds());
    range += ')';
    // Every run moves the same bytes, so megabytes over the mean time equals all bytes over all
    // time added up; CPU per block is, for example, 0.5 s / 204801 blocks × 1e6 ≈ 2.44 us.
    std::fprintf(out, "%-8s %10s  %-9s %9.2f %13s %9.2f %10.0f %7.2f %9.2f %13ld\n", DirectionName(benchCase.direction),
                 size.c_str(), ClientName(benchCase.client), megabytes / seconds, range.c_str(),
                 megabytes / benchCase.samples.MeanDataSeconds(), blocks / seconds, cpuSeconds,
                 cpuSeconds / blocks * MicrosecondsPerSecond, benchCase.samples.MedianMaxRssKiB());
}

void BenchReport::PrintRatio(std::FILE* out, const BenchCase& tftp) const
{
    // Matches on direction, size and transfer count; when Ostrel was not measured for this case,
    // no line is printed.
    const BenchCase* ostrel = results_.Find(tftp.direction, tftp.sizeMB, Client::Ostrel, tftp.transfers);
    if (ostrel == nullptr) {
        return;
    }
    // Same bytes both ways, so the ratios are inverse time and CPU ratios.
    // The target holds over all runs: with every core busy one client's
    // runs spread over a factor of three, and the median moves with it.
    const double ratio = tftp.samples.MeanDataSeconds() / ostrel->samples.MeanDataSeconds();
    const double medianRatio = tftp.samples.MedianDataSeconds() / ostrel->samples.MedianDataSeconds();
    // Several transfers at once are held to 0.9, a single transfer to 1.0.
    const double target = tftp.transfers > 1 ? TogetherRatioTarget : ThroughputRatioTarget;
    // This is Ostrel over tftp-hpa, the reverse of the time ratios, so a value below 1 means
    // Ostrel used less CPU; for example, tftp-hpa 2.0 s against Ostrel 1.6 s gives a throughput
    // ratio of 1.25.
    const double cpuRatio = ostrel->samples.MedianCpuSeconds() / tftp.samples.MedianCpuSeconds();
    std::fprintf(out,
                 "%-8s %10s  Ostrel / tftp-hpa throughput: %.2f over all runs, %.2f of the medians (target at "
                 "least %.1f over all runs: %s); CPU: %.2f\n",
                 "", "", ratio, medianRatio, target, Verdict(ratio >= target), cpuRatio);
}

void BenchReport::PrintCompletionTimes(std::FILE* out) const
{
    std::fprintf(out,
                 "\nOstrel receive until the transfer reports success (after the last block it waits one\n"
                 "3 s retransmission period for a repeated last block; tftp-hpa exits at once):\n");
    for (const BenchCase& c : results_.cases) {
        // Only Ostrel's single receives are listed, since they are the ones whose whole time
        // includes the wait for a repeated last block.
        if (c.direction == Direction::Receive && c.client == Client::Ostrel && c.transfers == 1) {
            std::fprintf(out, "  %4llu MB: data %.2f s, success reported after %.2f s\n",
                         static_cast<unsigned long long>(c.sizeMB), c.samples.MedianDataSeconds(),
                         c.samples.MedianWholeSeconds());
        }
    }
}

void BenchReport::PrintMemory(std::FILE* out) const
{
    const std::uint64_t small = BenchOptions::ReferenceSizeMB;
    // options_.sizesMB must not be empty here, because back() on an empty vector is undefined.
    const std::uint64_t large = options_.sizesMB.back();
    std::fprintf(out, "\nOstrel peak RSS, %llu MB vs %llu MB (target: at most %ld KiB more):\n",
                 static_cast<unsigned long long>(small), static_cast<unsigned long long>(large), RssGrowthTargetKiB);
    for (const Direction direction : {Direction::Send, Direction::Receive}) {
        const BenchCase* a = results_.Find(direction, small, Client::Ostrel);
        const BenchCase* b = results_.Find(direction, large, Client::Ostrel);
        // A direction is skipped when either size lacks an Ostrel single-transfer case; when the
        // largest size is the reference size, both finds return the same case and the growth is 0.
        if (a == nullptr || b == nullptr) {
            continue;
        }
        // A positive value means the large file used more: 3000 KiB against 4500 KiB gives +1500,
        // which meets the 2048 KiB target.
        const long growth = b->samples.MedianMaxRssKiB() - a->samples.MedianMaxRssKiB();
        std::fprintf(out, "  %-8s %7ld KiB vs %7ld KiB: %+ld KiB (%s)\n", DirectionName(direction),
                     a->samples.MedianMaxRssKiB(), b->samples.MedianMaxRssKiB(), growth,
                     Verdict(growth <= RssGrowthTargetKiB));
    }
    // The floor is the peak RSS of an empty child, set against the figures above it.
    std::fprintf(out, "  (an empty child process measures %ld KiB: the floor of every RSS figure)\n",
                 results_.rssFloorKiB);
}

}  // namespace ostrel::bench
