#pragma once
// What one benchmark run measures, from the command line:
//   --repeat N     runs per figure (the median is reported), default 3
//   --sizes A,B    file sizes in MB for the throughput comparison,
//                  default 32,100; a 1 MB file is always measured too, as
//                  the reference for Ostrel's peak memory
//   --tftp PATH    tftp-hpa's client, default /usr/bin/tftp
//   --tftpd PATH   tftpd-hpa's server, default /usr/sbin/in.tftpd
//   --together N   also N transfers at once of a TogetherSizeMB file each:
//                  Ostrel's N in one process, tftp-hpa's in N processes;
//                  default 20, 0 for none
//   --busy         the whole run with every core kept busy (CpuLoad)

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
    std::string tftpBinary = "/usr/bin/tftp";
    std::string tftpdBinary = "/usr/sbin/in.tftpd";
    int together = DefaultTogether;
    bool busy = false;

    // One option and its value; false with `error` set when either is
    // wrong (see CommandLine::Parse).
    static bool ParseValue(const std::string& option, const std::string& value, BenchOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
