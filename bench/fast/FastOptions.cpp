/*
 * Parses the fast benchmark's options. List options are split on commas, every item is checked,
 * and one bad item rejects the whole list. Delays and windows are sorted with duplicates dropped,
 * while a repeated server or client name is an error. ParseValue turns any failure into one "bad
 * value" message. It also derives the lock-step transfer size from a delay and answers which
 * servers and clients are measured.
 */
#include "bench/fast/FastOptions.h"

#include "bench/CommandLine.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

namespace ostrel::bench {

namespace {

constexpr std::uint64_t KiBPerMB = 1024;
// Lock-step sizes by delay: about 2000 plain round trips at the longer ones.
constexpr std::chrono::microseconds ShortDelay{2000};
constexpr std::chrono::microseconds LongDelay{10000};
constexpr std::uint64_t ShortDelaySizeKiB = 4096;
constexpr std::uint64_t MediumDelaySizeKiB = 1024;
constexpr std::uint64_t LongDelaySizeKiB = 256;
constexpr double MicrosecondsPerMs = 1000;
constexpr const char* DirectName = "direct";
constexpr const char* NoneName = "none";
// The names --servers and --clients take.
constexpr std::pair<const char*, FastServer> ServerNames[] = {{"tftpd-hpa", FastServer::TftpdHpa},
                                                              {"atftpd", FastServer::Atftpd}};
constexpr std::pair<const char*, FastClient> ClientNames[] = {{"plain", FastClient::OstrelPlain},
                                                              {"fast", FastClient::OstrelFast},
                                                              {"tftp-hpa", FastClient::TftpHpa},
                                                              {"atftp", FastClient::Atftp}};

using CommandLine::ParseNumber;

// Splits with getline: "a,,b" yields an empty middle item, a trailing comma adds no item, and
// empty text yields none, which the callers' emptiness checks reject.
std::vector<std::string> Items(const std::string& text)
{
    std::vector<std::string> items;
    std::istringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        items.push_back(item);
    }
    return items;
}

bool ParseDelays(const std::string& text, std::vector<std::chrono::microseconds>& delays)
{
    delays.clear();
    for (const std::string& item : Items(text)) {
        double ms = 0;
        if (item == DirectName) {
            delays.push_back(FastOptions::Direct);
        } else if (ParseNumber(item, ms) && ms >= 0 && ms <= FastOptions::MaxDelayMs) {
            // Milliseconds to microseconds, truncated. For example, 0.5 gives 500 µs.
            delays.emplace_back(static_cast<std::int64_t>(ms * MicrosecondsPerMs));
        } else {
            return false;
        }
    }
    std::sort(delays.begin(), delays.end());
    // Duplicates are dropped after sorting, so "5,0,5" becomes 0 and 5 ms.
    delays.erase(std::unique(delays.begin(), delays.end()), delays.end());
    return !delays.empty();
}

// "LOSS/DUP/REORDER" percentages, comma-separated.
bool ParseFaults(const std::string& text, std::vector<FaultSettings>& faults)
{
    constexpr double Percent = 100.0;
    faults.clear();
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        double rates[3] = {};
        std::stringstream parts(item);
        std::string part;
        for (double& rate : rates) {
            // Each item needs three slash-separated parts of 0 to 100. For example, "1/0/0.5"
            // gives loss 0.01, duplicate 0 and reorder 0.005.
            if (!std::getline(parts, part, '/') || !ParseNumber(part, rate) || rate < 0 || rate > Percent) {
                return false;
            }
            rate /= Percent;
        }
        FaultSettings settings;
        settings.lossRate = rates[0];
        settings.duplicateRate = rates[1];
        settings.reorderRate = rates[2];
        faults.push_back(settings);
    }
    return !faults.empty();
}

bool ParseWindows(const std::string& text, std::vector<int>& windows)
{
    windows.clear();
    // "none" is the only way to succeed with an empty list: it turns the window comparison off.
    if (text == NoneName) {
        return true;
    }
    for (const std::string& item : Items(text)) {
        int window = 0;
        if (!ParseNumber(item, window) || window < 1 || window > FastOptions::MaxWindow) {
            return false;
        }
        windows.push_back(window);
    }
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    return !windows.empty();
}

// A list of names, each one of `names`, none twice.
template <class Value, std::size_t Count>
bool ParseNames(const std::string& text, const std::pair<const char*, Value> (&names)[Count],
                std::vector<Value>& values)
{
    values.clear();
    for (const std::string& item : Items(text)) {
        const auto* named =
            std::find_if(std::begin(names), std::end(names), [&item](const auto& name) { return item == name.first; });
        // An unknown or repeated name fails the whole list, for example "plain,plain".
        if (named == std::end(names) || std::find(values.begin(), values.end(), named->second) != values.end()) {
            return false;
        }
        // Kept in the order given, not sorted.
        values.push_back(named->second);
    }
    return !values.empty();
}

}  // namespace

std::uint64_t FastOptions::LockStepSizeKiB(std::chrono::microseconds delay) const
{
    // For example, 32 MB is 32768 KiB, which a 5 ms delay cuts to min(32768, 1024) = 1024. Delays
    // that are not positive, 0 ms among them, keep the full size.
    std::uint64_t size = sizeMB * KiBPerMB;
    if (delay > std::chrono::microseconds(0)) {
        size = std::min(size,
                        delay < ShortDelay      ? ShortDelaySizeKiB
                            : delay < LongDelay ? MediumDelaySizeKiB
                                                : LongDelaySizeKiB);
    }
    return size;
}

bool FastOptions::Measures(FastServer server) const
{
    return std::find(servers.begin(), servers.end(), server) != servers.end();
}

bool FastOptions::Measures(FastClient client) const
{
    return std::find(clients.begin(), clients.end(), client) != clients.end();
}

bool FastOptions::ParseValue(const std::string& option, const std::string& value, FastOptions& o, std::string& error)
{
    bool ok = true;
    if (option == "--repeat") {
        ok = ParseNumber(value, o.repeat) && o.repeat >= 1 && o.repeat <= FastOptions::MaxRepeat;
    } else if (option == "--delays") {
        ok = ParseDelays(value, o.delays);
    } else if (option == "--size") {
        ok = ParseNumber(value, o.sizeMB) && o.sizeMB >= 1 && o.sizeMB <= FastOptions::MaxSizeMB;
    } else if (option == "--faults") {
        ok = ParseFaults(value, o.faults);
    } else if (option == "--fault-size") {
        // Only positivity is checked; there is no upper bound.
        ok = ParseNumber(value, o.faultSizeKiB) && o.faultSizeKiB > 0;
    } else if (option == "--windows") {
        ok = ParseWindows(value, o.windows);
    } else if (option == "--servers") {
        ok = ParseNames(value, ServerNames, o.servers);
    } else if (option == "--clients") {
        ok = ParseNames(value, ClientNames, o.clients);
    } else if (option == "--ostrel") {
        // Paths are stored as given, with no check here.
        o.ostrelBinary = value;
    } else if (option == "--tftp") {
        o.tftpBinary = value;
    } else if (option == "--atftp") {
        o.atftpBinary = value;
    } else if (option == "--tftpd") {
        o.tftpdBinary = value;
    } else if (option == "--atftpd") {
        o.atftpdBinary = value;
    } else {
        error = "unknown option " + option;
        return false;
    }
    if (!ok) {
        // Every parse failure gets this one message form, naming the option and the value.
        error = "bad value for " + option + ": " + value;
    }
    return ok;
}

const char* FastOptions::Usage()
{
    return "usage: ostrel_bench fast [--repeat N] [--delays LIST] [--size MB] [--windows LIST] [--busy]\n"
           "                        [--faults LIST] [--fault-size KB]\n"
           "                        [--servers LIST] [--clients LIST] [--ostrel PATH]\n"
           "                        [--tftp PATH] [--atftp PATH] [--tftpd PATH] [--atftpd PATH]\n"
           "  Sends and receives a file (default 32 MB) through tftpd-hpa and atftpd on 127.0.0.1,\n"
           "  with Ostrel plain, Ostrel asking for options, tftp-hpa's client and atftp asking for\n"
           "  Ostrel's options, alternately, N times each (default 3), and prints the medians.\n"
           "  --delays: one-way delays in ms added by a relay, \"direct\" for no relay\n"
           "  (default direct,0,0.5,5). Lock-step transfers move 4 MB below 2 ms, 1 MB below\n"
           "  10 ms and 256 KB from there.\n"
           "  --windows: window sizes compared at the longest delay against atftpd (default\n"
           "  16,32,64; none: no comparison).\n"
           "  --busy: every core kept busy by a spinning process for the whole run.\n"
           "  --servers: tftpd-hpa, atftpd or both (default). --clients: any of plain, fast,\n"
           "  tftp-hpa, atftp (default all). --ostrel: the ostrel_bench of another build runs\n"
           "  Ostrel's transfers, to compare builds.\n"
           "  --faults LOSS/DUP/REORDER,...: then sends and receives of --fault-size KB (4096)\n"
           "  with options, Ostrel and atftp, through a relay that loses, duplicates and\n"
           "  reorders these percentages of datagrams each way; reports the datagrams the\n"
           "  sender sent per block and the time.\n";
}

}  // namespace ostrel::bench
