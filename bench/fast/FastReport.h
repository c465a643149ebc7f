#pragma once
// Prints the fast-transfer results as Markdown tables: every case with its
// median MB/s (and range), CPU seconds and peak RSS of the client process;
// the clients side by side per server, delay and direction with Ostrel
// fast's ratios to Ostrel plain and to atftp; the window comparison; and
// the targets, met or not.

#include "bench/fast/FastCase.h"
#include "bench/fast/FastOptions.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace ostrel::bench {

class FastReport {
public:
    FastReport(const FastResults& results, const FastOptions& options);

    void Print(std::FILE* out) const;

    static const char* ServerName(FastServer server);
    static std::string DelayName(std::chrono::microseconds delay);
    // "Ostrel fast w32", "atftp w16", "tftp-hpa"...
    static std::string ClientLabel(const FastCase& fastCase);
    // For file names.
    static std::string ClientTag(FastClient client);

private:
    void PrintHeading(std::FILE* out) const;
    void PrintCases(std::FILE* out) const;
    void PrintSideBySide(std::FILE* out) const;
    void PrintWindows(std::FILE* out) const;
    void PrintFaults(std::FILE* out) const;
    void PrintTargets(std::FILE* out) const;
    // A target on Ostrel fast against `other`: its MB/s at least `factor`
    // times the other's, each direction.
    void PrintTarget(std::FILE* out, const char* what, FastServer server, std::chrono::microseconds delay,
                     FastClient other, double factor) const;

    const FastCase* Find(FastServer server, std::chrono::microseconds delay, Direction direction,
                         FastClient client) const;
    static double MBps(const FastCase& fastCase);
    // "12.3 (32 MB)", or "-" for a client not measured.
    static std::string Figure(const FastCase* fastCase);
    // The first one's MB/s over the second's, or "-".
    static std::string Ratio(const FastCase* over, const FastCase* under, const char* format);
    static std::string Size(std::uint64_t sizeKiB);

    const FastResults& results_;
    const FastOptions& options_;
};

}  // namespace ostrel::bench
