#pragma once
// What one robustness run does, from the command line (see Usage()).

#include "bench/Kit.h"
#include "bench/Programs.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::bench {

struct TrustOptions {
    static constexpr int MaxRepeat = 100;
    static constexpr int MaxTransfers = 500;
    static constexpr std::uint64_t MaxSizeKB = 1024 * 1024;
    static constexpr int MaxDelayMs = 10'000;

    bool busy = false;
    // The parts to run.
    bool load = true;
    bool slowServer = true;
    bool faults = true;

    int loadRepeat = 5;
    int loadTransfers = 50;
    std::uint64_t loadSizeKB = 1024;

    int slowRepeat = 5;
    std::uint64_t slowSizeKB = 8 * 1024;
    // tftpd-hpa's -T: microseconds before it sends a packet again.
    int slowRetransmitUs = 20'000;

    int faultRepeat = 3;
    std::uint64_t faultSizeKB = 256;
    FaultSettings faultSettings{.lossRate = 0.05, .duplicateRate = 0.05, .reorderRate = 0.05};

    Programs programs;

    // One option and its value; false with `error` set when either is
    // wrong (see CommandLine::Parse).
    static bool ParseValue(const std::string& option, const std::string& value, TrustOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
