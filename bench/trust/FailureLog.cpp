/*
 * Counts each recorded failure, prints it to standard error, and appends it to file_, followed by
 * a blank line.
 */
#include "bench/trust/FailureLog.h"

#include <cstdio>
#include <fstream>

namespace ostrel::bench {

void FailureLog::Record(const std::string& entry)
{
    ++count_;
    std::fprintf(stderr, "FAILED %s\n", entry.c_str());
    std::ofstream(file_, std::ios::app) << entry << "\n\n";
}

}  // namespace ostrel::bench
