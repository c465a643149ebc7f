/*
 * Turns the serve command's options into a ServeOptions. ParseValue takes one option and its value
 * at a time: each number is checked against its own range by CommandLine::ParseBounded, and
 * --servers is turned from names into ServeServer values. Full swaps the default sizes and client
 * counts for larger ones and leaves the servers, repeat and busy settings alone. Measures tells a
 * run whether a server is in the list, and Usage gives the help text.
 */
#include "bench/serve/ServeOptions.h"

#include "bench/CommandLine.h"

#include <algorithm>
#include <sstream>

namespace ostrel::bench {

namespace {

using CommandLine::ParseBounded;

// --fault-size is given in KB, so its cap is the MB cap converted to KB: 1024 * 1024 = 1,048,576
// KB, the same 1 GiB as the other sizes.
constexpr std::uint64_t MaxSizeKB = ServeOptions::MaxSizeMB * 1024;

// Splits on commas and maps each name to the enumerator at its index in ServeServerNames.
// Duplicates are kept, so "ostrel,ostrel" gives two entries. An empty item, as in "ostrel,,atftpd"
// or a leading comma, matches no name and fails. On failure `servers` keeps the names read before
// the bad one.
bool ParseServers(const std::string& text, std::vector<ServeServer>& servers)
{
    servers.clear();
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        // The item is a std::string, so comparing it with the const char* entries compares text,
        // not pointers.
        const auto* name = std::find(std::begin(ServeServerNames), std::end(ServeServerNames), item);
        if (name == std::end(ServeServerNames)) {
            return false;
        }
        // Pointer difference is the index, e.g. "atftpd" at index 2 gives ServeServer::Atftpd;
        // this relies on the array listing the names in the enumeration's order.
        servers.push_back(static_cast<ServeServer>(name - std::begin(ServeServerNames)));
    }
    // Empty text gives no items, and so an empty list and false.
    return !servers.empty();
}

}  // namespace

void ServeOptions::Full()
{
    fetchSizeMB = 32;
    fetchClients = 50;
    uploadSizeMB = 8;
    uploadClients = 50;
    delayedSizeMB = 32;
    faultClients = 20;
    faultSizeKB = 4096;
}

bool ServeOptions::Measures(ServeServer server) const
{
    return std::find(servers.begin(), servers.end(), server) != servers.end();
}

bool ServeOptions::ParseValue(const std::string& argument, const std::string& value, ServeOptions& options,
                              std::string& error)
{
    // Gives the lower bound the same std::uint64_t type as the size fields and their upper bounds;
    // a plain literal 1 would be an int.
    const std::uint64_t one = 1;
    if (argument == "--repeat") {
        return ParseBounded(argument, value, options.repeat, 1, ServeOptions::MaxRepeat, error);
    }
    if (argument == "--size") {
        return ParseBounded(argument, value, options.fetchSizeMB, one, ServeOptions::MaxSizeMB, error);
    }
    if (argument == "--clients") {
        // At least 2, so the many-client fetch row differs from the single-client row, and
        // ServeReport::PrintMemory's divisor, clients - 1, stays positive.
        return ParseBounded(argument, value, options.fetchClients, 2, ServeOptions::MaxClients, error);
    }
    if (argument == "--upload-size") {
        return ParseBounded(argument, value, options.uploadSizeMB, one, ServeOptions::MaxSizeMB, error);
    }
    if (argument == "--uploaders") {
        return ParseBounded(argument, value, options.uploadClients, 1, ServeOptions::MaxClients, error);
    }
    if (argument == "--delayed-size") {
        return ParseBounded(argument, value, options.delayedSizeMB, one, ServeOptions::MaxSizeMB, error);
    }
    if (argument == "--fault-clients") {
        return ParseBounded(argument, value, options.faultClients, 1, ServeOptions::MaxClients, error);
    }
    if (argument == "--fault-size") {
        return ParseBounded(argument, value, options.faultSizeKB, one, MaxSizeKB, error);
    }
    if (argument == "--servers") {
        if (!ParseServers(value, options.servers)) {
            error = "--servers takes a list of ostrel, tftpd-hpa, atftpd, dnsmasq";
            return false;
        }
        return true;
    }
    // Reached for any option not matched above.
    error = "unknown option " + argument;
    return false;
}

const char* ServeOptions::Usage()
{
    return "usage: ostrel_bench serve [--full] [--repeat N] [--servers LIST] [--busy]\n"
           "                          [--size MB] [--clients N] [--upload-size MB] [--uploaders N]\n"
           "                          [--delayed-size MB] [--fault-clients N] [--fault-size KB]\n"
           "                          [--ostrel PATH] [--tftp PATH] [--atftp PATH] [--tftpd PATH]\n"
           "                          [--atftpd PATH] [--dnsmasq PATH]\n"
           "  Ostrel's server (ostrel serve) against tftpd-hpa, atftpd and dnsmasq, each serving\n"
           "  the same folder on 127.0.0.1 (--servers: which, default all):\n"
           "  fetch:   1 and --clients (20) clients at once fetching a --size (8) MB file, with\n"
           "           tftp-hpa (plain) and with atftp asking blksize 1468 and windowsize 64;\n"
           "  upload:  --uploaders (20) tftp-hpa clients sending --upload-size (2) MB each at\n"
           "           once (not dnsmasq, which serves reads only);\n"
           "  delayed: one U-Boot-like atftp (blksize 1468, windowsize 16) fetching\n"
           "           --delayed-size (8) MB through a relay adding 5 ms each way (Ostrel, atftpd);\n"
           "  faults:  --fault-clients (10) Ostrel --fast clients each way with --fault-size\n"
           "           (512) KB through a relay losing, duplicating and reordering 5 % (Ostrel);\n"
           "  memory:  Ostrel's peak RSS per running transfer and against the file's size.\n"
           "  Every file is compared byte for byte, the folder checked for leftovers.\n"
           "  --full: 32 MB to 50 clients, 50 uploads of 8 MB, 32 MB delayed, 20 faulty\n"
           "  clients each way of 4096 KB. --busy: every core kept busy for the whole run.\n";
}

}  // namespace ostrel::bench
