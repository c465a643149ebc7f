/*
 * Reads the three numeric stall options into StallOptions, each checked by
 * CommandLine::ParseBounded against the struct's own maxima, and returns the usage text.
 */
#include "bench/stall/StallOptions.h"

#include "bench/CommandLine.h"

namespace ostrel::bench {

// Only --repeat, --size and --hold are read here; any other option puts "unknown option" plus its
// name in `error` and returns false.
bool StallOptions::ParseValue(const std::string& option, const std::string& value, StallOptions& options,
                              std::string& error)
{
    using CommandLine::ParseBounded;
    if (option == "--repeat") {
        return ParseBounded(option, value, options.repeat, 1, MaxRepeat, error);
    }
    if (option == "--size") {
        // The lower bound is written as std::uint64_t so that it has the same type as sizeMB and
        // MaxSizeMB.
        return ParseBounded(option, value, options.sizeMB, std::uint64_t{1}, MaxSizeMB, error);
    }
    if (option == "--hold") {
        return ParseBounded(option, value, options.holdMs, 1, MaxHoldMs, error);
    }
    error = "unknown option " + option;
    return false;
}

const char* StallOptions::Usage()
{
    // The figures in parentheses are StallOptions' initial values; with the default 32 MB, the
    // hold starts once 8 MB have moved.
    return "usage: ostrel_bench stall [--repeat N] [--size MB] [--hold MS] [--busy] [--tftpd PATH]\n"
           "  A plain send and receive of --size (32) MB through tftpd-hpa on 127.0.0.1, each run\n"
           "  once as the application runs it with its window's thread free and once with that\n"
           "  thread held for --hold (2000) ms from a quarter of the file on (the window's\n"
           "  refresh asleep), --repeat (3) times each, alternately. Between the two runs a\n"
           "  relay that changes nothing counts what the server sent: any datagram beyond one\n"
           "  per block (a receive) or one per block and the first (a send) is a repeat.\n"
           "  Reports the medians of the time until the data is done, how much the held runs\n"
           "  took longer, and the server's repeats.\n";
}

}  // namespace ostrel::bench
