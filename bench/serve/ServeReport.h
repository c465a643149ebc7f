#pragma once
// Prints a server benchmark: a table per part (clients, MB/s of all
// together, the slowest client against the median, the server's CPU
// seconds and peak RSS, byte-exactness and leftovers), then each target:
// Ostrel against the fastest other server in every fetch row, no client
// starved, every upload whole with nothing left behind, the delayed link
// against atftpd, and Ostrel's memory per running transfer and with the
// file's size.

#include "bench/serve/ServeOptions.h"
#include "bench/serve/ServeResults.h"

#include <cstdio>

namespace ostrel::bench {

class ServeReport {
public:
    static constexpr double AgainstFastestTarget = 1.0;
    static constexpr double SlowestToMedianTarget = 0.5;
    static constexpr long PerTransferTargetKiB = 100;

    ServeReport(const ServeResults& results, const ServeOptions& options);

    void Print(std::FILE* out) const;

private:
    void PrintHeading(std::FILE* out) const;
    void PrintPart(std::FILE* out, ServePart part, const char* title) const;
    void PrintFetchTargets(std::FILE* out) const;
    void PrintDelayedTarget(std::FILE* out) const;
    void PrintMemory(std::FILE* out) const;

    const ServeResults& results_;
    const ServeOptions& options_;
};

}  // namespace ostrel::bench
