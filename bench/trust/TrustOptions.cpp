/*
 * Reads one trust option and its value into TrustOptions and returns the usage text. Number
 * options go through ParseInRange, which stores a value only when it parses and lies within
 * inclusive bounds. Percentages become rates from 0 to 1, and --only rewrites the three part flags
 * from a comma list. An unknown option and a bad value each set `error` with its own message.
 */
#include "bench/trust/TrustOptions.h"

#include "bench/CommandLine.h"

#include <sstream>

namespace ostrel::bench {

namespace {

constexpr double PercentPerUnit = 100;
constexpr int LowestRetransmitUs = 10'000;  // tftpd-hpa refuses less
constexpr int HighestRetransmitUs = 255'000'000;

using CommandLine::ParseNumber;

// Parses into a local first, so a rejected value leaves `value` as it was; both bounds are
// allowed.
template <class Number> bool ParseInRange(const std::string& text, Number& value, Number lowest, Number highest)
{
    Number parsed{};
    if (!ParseNumber(text, parsed) || parsed < lowest || parsed > highest) {
        return false;
    }
    value = parsed;
    return true;
}

// Example: "5" gives 0.05 and "100" gives 1.0, while "150" or "-1" is rejected.
bool ParseRate(const std::string& text, double& rate)
{
    double percent = 0;
    if (!ParseInRange(text, percent, 0.0, PercentPerUnit)) {
        return false;
    }
    rate = percent / PercentPerUnit;
    return true;
}

// All three flags are cleared first, so "faults,load" turns on load and faults and leaves
// slowServer off. Any other item, an empty one included (as in "load,,slow"), rejects the whole
// value.
bool ParseParts(const std::string& text, TrustOptions& options)
{
    options.load = options.slowServer = options.faults = false;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item == "load") {
            options.load = true;
        } else if (item == "slow") {
            options.slowServer = true;
        } else if (item == "faults") {
            options.faults = true;
        } else {
            return false;
        }
    }
    // An empty list selects no part and is rejected as a wrong value.
    return options.load || options.slowServer || options.faults;
}

}  // namespace

bool TrustOptions::ParseValue(const std::string& option, const std::string& value, TrustOptions& o, std::string& error)
{
    using Ms = std::chrono::milliseconds;
    // Sizes run from 1 KB to MaxSizeKB, which is 1,048,576 KB.
    const auto kb = [&](std::uint64_t& size) {
        return ParseInRange<std::uint64_t>(value, size, 1, TrustOptions::MaxSizeKB);
    };
    const auto repeat = [&](int& count) { return ParseInRange(value, count, 1, TrustOptions::MaxRepeat); };
    int delayMs = 0;
    bool ok = false;
    if (option == "--only") {
        ok = ParseParts(value, o);
    } else if (option == "--load-repeat") {
        ok = repeat(o.loadRepeat);
    } else if (option == "--load-transfers") {
        ok = ParseInRange(value, o.loadTransfers, 1, TrustOptions::MaxTransfers);
    } else if (option == "--load-size") {
        ok = kb(o.loadSizeKB);
    } else if (option == "--slow-repeat") {
        ok = repeat(o.slowRepeat);
    } else if (option == "--slow-size") {
        ok = kb(o.slowSizeKB);
    } else if (option == "--slow-retransmit") {
        // Example: 20000 µs is accepted; 9999 is below tftpd-hpa's floor.
        ok = ParseInRange(value, o.slowRetransmitUs, LowestRetransmitUs, HighestRetransmitUs);
    } else if (option == "--fault-repeat") {
        ok = repeat(o.faultRepeat);
    } else if (option == "--fault-size") {
        ok = kb(o.faultSizeKB);
    } else if (option == "--loss") {
        ok = ParseRate(value, o.faultSettings.lossRate);
    } else if (option == "--duplicate") {
        ok = ParseRate(value, o.faultSettings.duplicateRate);
    } else if (option == "--reorder") {
        ok = ParseRate(value, o.faultSettings.reorderRate);
    } else if (option == "--delay") {
        ok = ParseInRange(value, delayMs, 0, TrustOptions::MaxDelayMs);
        // Whole milliseconds from 0 to 10,000, stored as a chrono duration for each direction.
        o.faultSettings.oneWayDelay = Ms(delayMs);
    } else if (option == "--seed") {
        // The seed has no range check; ParseNumber alone decides what it accepts.
        ok = ParseNumber(value, o.faultSettings.seed);
    } else {
        error = "unknown option " + option;
        return false;
    }
    if (!ok) {
        // Example: "--loss 150" gives "wrong value for --loss: 150".
        error = "wrong value for " + option + ": " + value;
    }
    return ok;
}

const char* TrustOptions::Usage()
{
    // The defaults in parentheses match TrustOptions' initial values, such as 256 KB for faults
    // and 5 % for each fault rate.
    return "usage: ostrel_bench trust [--busy] [--only load,slow,faults] [options]\n"
           "  Robustness of Ostrel's engine on the real backend against tftpd-hpa on 127.0.0.1,\n"
           "  through a relay of its own that counts, loses, duplicates, reorders and delays\n"
           "  datagrams. Every transfer is compared byte for byte; failures are logged and\n"
           "  counted, not fatal.\n"
           "  --busy                 one spinning process per core for the whole run\n"
           "  load:   N transfers at once (sends and receives), in N processes, then in one\n"
           "          process and one event loop, through a relay without faults\n"
           "    --load-repeat N (5)  --load-transfers N (50)  --load-size KB (1024)\n"
           "  slow:   tftpd-hpa -T US, sends then receives, one at a time\n"
           "    --slow-repeat N (5)  --slow-size KB (8192)  --slow-retransmit US (20000)\n"
           "  faults: a send and a receive at once through the faulty relay\n"
           "    --fault-repeat N (3)  --fault-size KB (256)\n"
           "    --loss PCT (5)  --duplicate PCT (5)  --reorder PCT (5)  --delay MS (0, each way)\n"
           "    --seed N (1)\n"
           "  --tftpd PATH           tftpd-hpa's server, default /usr/sbin/in.tftpd\n";
}

}  // namespace ostrel::bench
