#pragma once
// What one GUI-stall run measures, from the command line (see Usage()).

#include "bench/Programs.h"

#include <cstdint>
#include <string>

namespace ostrel::bench {

struct StallOptions {
    static constexpr int MaxRepeat = 50;
    static constexpr std::uint64_t MaxSizeMB = 1024;
    static constexpr int MaxHoldMs = 60000;

    int repeat = 3;
    std::uint64_t sizeMB = 32;
    int holdMs = 2000;
    bool busy = false;
    Programs programs;

    static bool ParseValue(const std::string& option, const std::string& value, StallOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
