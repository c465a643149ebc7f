/*
 * Reads the plain benchmark's options. ParseValue receives one option and its value at a time and
 * writes into the options in place. On a bad value it returns false with an error naming the
 * accepted range. ParseSizes splits the value of --sizes on commas.
 */
#include "bench/BenchOptions.h"

#include "bench/CommandLine.h"

#include <algorithm>
#include <sstream>

namespace ostrel::bench {

namespace {

using CommandLine::ParseNumber;

bool ParseSizes(const std::string& text, std::vector<std::uint64_t>& sizes)
{
    // Cleared first, so a repeated --sizes replaces the earlier list instead of adding to it.
    sizes.clear();
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::uint64_t size = 0;
        // A single item that is not a number from 1 to MaxSizeMB rejects the whole list.
        if (!ParseNumber(item, size) || size == 0 || size > BenchOptions::MaxSizeMB) {
            return false;
        }
        sizes.push_back(size);
    }
    // Sorted and freed of duplicates: "100,32,100" becomes 32,100.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // An empty value yields no items, so it fails.
    return !sizes.empty();
}

}  // namespace

bool BenchOptions::ParseValue(const std::string& argument, const std::string& value, BenchOptions& options,
                              std::string& error)
{
    if (argument == "--repeat") {
        if (!ParseNumber(value, options.repeat) || options.repeat < 1 || options.repeat > BenchOptions::MaxRepeat) {
            error = "--repeat takes a number from 1 to " + std::to_string(BenchOptions::MaxRepeat);
            return false;
        }
    } else if (argument == "--sizes") {
        if (!ParseSizes(value, options.sizesMB)) {
            error = "--sizes takes sizes in MB from 1 to " + std::to_string(BenchOptions::MaxSizeMB) +
                ", separated by commas";
            return false;
        }
    } else if (argument == "--together") {
        // Zero is allowed and means no simultaneous transfers, as the usage text says.
        if (!ParseNumber(value, options.together) || options.together < 0 ||
            options.together > BenchOptions::MaxTogether) {
            error = "--together takes a number from 0 to " + std::to_string(BenchOptions::MaxTogether);
            return false;
        }
    } else {
        // Any option not matched above is reported as unknown.
        error = "unknown option " + argument;
        return false;
    }
    return true;
}

const char* BenchOptions::Usage()
{
    return "usage: ostrel_bench plain [--repeat N] [--sizes MB,MB,...] [--together N] [--busy]\n"
           "                          [--tftp PATH] [--tftpd PATH]\n"
           "  Sends and receives files of the given sizes (default 32,100 MB; 1 MB is always\n"
           "  measured too) through tftpd-hpa on 127.0.0.1, with Ostrel's engine and with\n"
           "  tftp-hpa's client, N times each (default 3), and prints the medians.\n"
           "  --together N: also N transfers of 8 MB at once each way, Ostrel's in one process,\n"
           "  tftp-hpa's in N processes (default 20; 0: none).\n"
           "  --busy: every core kept busy by a spinning process for the whole run.\n";
}

}  // namespace ostrel::bench
