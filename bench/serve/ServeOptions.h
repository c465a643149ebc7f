#pragma once
// What one server benchmark run measures, from the command line (see
// Usage()). The defaults keep a run to a few minutes; --full gives the
// sizes the figures are quoted for.

#include "bench/Programs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::bench {

enum class ServeServer { Ostrel, TftpdHpa, Atftpd, Dnsmasq };
// Their names, in the enumeration's order.
inline constexpr const char* ServeServerNames[] = {"ostrel", "tftpd-hpa", "atftpd", "dnsmasq"};

struct ServeOptions {
    static constexpr int MaxClients = 200;
    static constexpr std::uint64_t MaxSizeMB = 1024;
    static constexpr int MaxRepeat = 20;

    std::vector<ServeServer> servers = {ServeServer::Ostrel, ServeServer::TftpdHpa, ServeServer::Atftpd,
                                        ServeServer::Dnsmasq};
    int repeat = 1;
    std::uint64_t fetchSizeMB = 8;
    int fetchClients = 20;
    std::uint64_t uploadSizeMB = 2;
    int uploadClients = 20;
    std::uint64_t delayedSizeMB = 8;
    int faultClients = 10;
    std::uint64_t faultSizeKB = 512;
    bool busy = false;
    Programs programs;

    // The sizes of the quoted figures: 50 clients fetching 32 MB, 50
    // uploading 8 MB, 32 MB over the delayed link, 20 clients each way
    // through the faulty one.
    void Full();
    bool Measures(ServeServer server) const;

    // One option and its value; false with `error` set when either is
    // wrong (see CommandLine::Parse).
    static bool ParseValue(const std::string& option, const std::string& value, ServeOptions& options,
                           std::string& error);
    static const char* Usage();
};

}  // namespace ostrel::bench
