#pragma once
// What one fast-transfer run measures, from the command line:
//   --repeat N      runs per figure (the median is reported), default 3
//   --delays LIST   one-way delays in ms through the relay, "direct" for
//                   none (the clients talk to the server themselves);
//                   default direct,0,0.5,5
//   --size MB       the file size, default 32; lock-step transfers (any
//                   client against tftpd-hpa, plain ones against atftpd)
//                   move less at a delay, see LockStepSizeKiB
//   --windows LIST  window sizes compared at the longest delay against
//                   atftpd, default 16,32,64 ("none" for no comparison)
//   --busy          the whole run with every core kept busy (CpuLoad)
//   --servers LIST  which servers, default tftpd-hpa,atftpd
//   --clients LIST  which clients, default plain,fast,tftp-hpa,atftp
//   --ostrel PATH   another build's ostrel_bench runs the Ostrel
//                   transfers (default: this one), for a figure before a
//                   change beside one after it
//   --faults LIST   after the rest, sends and receives of --fault-size KB
//                   (default 4096) with options, Ostrel and atftp, through
//                   a relay that loses, duplicates and reorders LOSS/DUP/
//                   REORDER percent of the datagrams each way, per item
//                   (e.g. 0/5/0,5/5/5; default none): the datagrams the
//                   sender sent per block of the file, and the time
//   --tftp, --atftp, --tftpd, --atftpd PATH   the programs

#include "bench/Kit.h"
#include "bench/fast/FastCase.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bench {

struct FastOptions {
    static constexpr int DefaultRepeat = 3;
    static constexpr int MaxRepeat = 100;
    static constexpr std::uint64_t MaxSizeMB = 1024;
    static constexpr int MaxDelayMs = 1000;
    static constexpr int MaxWindow = 65535;
    // A delay of Direct: no relay at all.
    static constexpr std::chrono::microseconds Direct{-1};

    int repeat = DefaultRepeat;
    std::vector<std::chrono::microseconds> delays = {Direct, std::chrono::microseconds(0),
                                                     std::chrono::microseconds(500), std::chrono::microseconds(5000)};
    std::uint64_t sizeMB = 32;
    std::vector<int> windows = {16, 32, 64};
    std::vector<FaultSettings> faults;
    std::uint64_t faultSizeKiB = 4096;
    bool busy = false;
    std::vector<FastServer> servers = {FastServer::TftpdHpa, FastServer::Atftpd};
    std::vector<FastClient> clients = {FastClient::OstrelPlain, FastClient::OstrelFast, FastClient::TftpHpa,
                                       FastClient::Atftp};
    std::string ostrelBinary;  // empty: this program
    std::string tftpBinary = "/usr/bin/tftp";
    std::string atftpBinary = "/usr/bin/atftp";
    std::string tftpdBinary = "/usr/sbin/in.tftpd";
    std::string atftpdBinary;  // empty: the build's copy

    // How much a lock-step transfer moves at `delay`: one round trip per
    // block makes a plain 32 MB at 5 ms one way last 11 minutes.
    std::uint64_t LockStepSizeKiB(std::chrono::microseconds delay) const;
    bool Measures(FastServer server) const;
    bool Measures(FastClient client) const;

    // One option and its value; false with `error` set when either is
    // wrong (see CommandLine::Parse).
    static bool ParseValue(const std::string& option, const std::string& value, FastOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
