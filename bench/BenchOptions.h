#pragma once
// What one plain benchmark run measures, from the command line: see Usage().

#include "bench/Programs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bench {

struct BenchOptions {
    static constexpr int DefaultRepeat = 3;
    static constexpr int MaxRepeat = 100;
    static constexpr std::uint64_t MaxSizeMB = 4096;
    static constexpr std::uint64_t ReferenceSizeMB = 1;
    static constexpr int DefaultTogether = 20;
    static constexpr int MaxTogether = 200;
    static constexpr std::uint64_t TogetherSizeMB = 8;

    int repeat = DefaultRepeat;
    std::vector<std::uint64_t> sizesMB = {32, 100};
    Programs programs;
    int together = DefaultTogether;
    bool busy = false;

    // One option and its value; false with `error` set when either is
    // wrong (see CommandLine::Parse).
    static bool ParseValue(const std::string& option, const std::string& value, BenchOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
