/*
 * Fills CliOptions one option at a time and supplies the usage text. Each number is range-checked
 * by CommandLine::ParseBounded, and a failure leaves its message in `error`. Full() assigns three
 * sizes directly, so whichever of Full() and ParseValue runs later for a field decides its value.
 */
#include "bench/cli/CliOptions.h"

#include "bench/CommandLine.h"

namespace ostrel::bench {

void CliOptions::Full()
{
    sizeMB = 32;
    servers = 20;
    delayedSizeMB = 32;
}

bool CliOptions::ParseValue(const std::string& option, const std::string& value, CliOptions& options,
                            std::string& error)
{
    using CommandLine::ParseBounded;
    // Holds the lower bound 1 as std::uint64_t, the type of the two MB fields it bounds; the int
    // fields take a plain 1.
    const std::uint64_t one = 1;
    if (option == "--repeat") {
        return ParseBounded(option, value, options.repeat, 1, MaxRepeat, error);
    }
    if (option == "--startups") {
        return ParseBounded(option, value, options.startups, 1, MaxRepeat, error);
    }
    if (option == "--size") {
        return ParseBounded(option, value, options.sizeMB, one, MaxSizeMB, error);
    }
    if (option == "--servers") {
        // The lower bound of 2 rejects a single-server run.
        return ParseBounded(option, value, options.servers, 2, MaxServers, error);
    }
    if (option == "--delayed-size") {
        return ParseBounded(option, value, options.delayedSizeMB, one, MaxSizeMB, error);
    }
    // Only the five numeric options are recognised here. Anything else, including --full, --busy
    // and the program paths listed in Usage(), gets an "unknown option" error.
    error = "unknown option " + option;
    return false;
}

const char* CliOptions::Usage()
{
    // The defaults quoted in brackets (10, 8, 5, 4, 3) and the --full sizes repeat the field
    // initialisers and Full(). Change them together.
    return "usage: ostrel_bench cli [--full] [--repeat N] [--startups N] [--size MB] [--servers N]\n"
           "                        [--delayed-size MB] [--busy] [--ostrel PATH] [--tftp PATH]\n"
           "                        [--atftp PATH] [--tftpd PATH] [--atftpd PATH]\n"
           "  The command line (ostrel send, receive) against tftpd-hpa on 127.0.0.1:\n"
           "  start-up:  from starting `ostrel receive` to its request at a silent socket\n"
           "             (median of --startups, 10);\n"
           "  single:    a plain send and receive of --size (8) MB, alternately with tftp-hpa's\n"
           "             client and with the engine alone (the plain benchmark's child): MB/s\n"
           "             and CPU per block, --repeat (3) runs;\n"
           "  parallel:  one file to --servers (5) tftpd-hpa at once, `ostrel send --parallel`\n"
           "             against as many tftp-hpa processes;\n"
           "  delayed:   --fast against atftp with the same options, both ways, --delayed-size\n"
           "             (4) MB with atftpd through a relay adding 5 ms each way.\n"
           "  Every file is compared byte for byte. --full: 32 MB, 20 servers, 32 MB delayed.\n"
           "  --busy: every core kept busy for the whole run.\n";
}

}  // namespace ostrel::bench
