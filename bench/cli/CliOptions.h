#pragma once
// What one command-line benchmark run measures, from the command line (see
// Usage()). The defaults keep a run to a few minutes; --full gives the
// sizes the figures are quoted for.

#include "bench/Programs.h"

#include <cstdint>
#include <string>

namespace ostrel::bench {

struct CliOptions {
    static constexpr int MaxRepeat = 50;
    static constexpr std::uint64_t MaxSizeMB = 1024;
    static constexpr int MaxServers = 100;

    int repeat = 3;
    int startups = 10;
    std::uint64_t sizeMB = 8;
    int servers = 5;
    std::uint64_t delayedSizeMB = 4;
    bool busy = false;
    Programs programs;

    // The quoted sizes: 32 MB to 20 servers, 32 MB over the delayed link.
    void Full();

    static bool ParseValue(const std::string& option, const std::string& value, CliOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
