#pragma once
// Prints what the GUI-stall benchmark measured, with its targets: the held
// runs take less than 5 % longer, and the server repeats nothing.

#include "bench/stall/StallOptions.h"
#include "bench/stall/StallResults.h"

#include <cstdio>

namespace ostrel::bench {

class StallReport {
public:
    static constexpr double MostGrowth = 0.05;

    StallReport(StallResults results, StallOptions options);
    void Print(std::FILE* out) const;

private:
    void PrintCase(std::FILE* out, const StallCase& stallCase) const;

    StallResults results_;
    StallOptions options_;
};

}  // namespace ostrel::bench
