#pragma once
// What one fast-transfer run measures, from the command line: see Usage().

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
