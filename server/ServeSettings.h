#pragma once
// How a server serves: its folder, where it listens, what uploads may do,
// who may use it and how much at once.

#include "engine/TFTP_Options.h"
#include "server/ClientRules.h"
#include "server/UploadPolicy.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace ostrel {

struct ServeSettings {
    static constexpr int DefaultPort = 69;
    static constexpr int DefaultMaxTransfers = 100;
    static constexpr int DefaultMaxPerClient = 8;
    static constexpr std::int64_t DefaultUploadLimitBytes = std::int64_t{4} << 30;  // 4 GiB
    // Every address, IPv4 and IPv6.
    static constexpr const char* AllAddresses = "::";
    // Every IPv4 address: where the system has no IPv6, the server listens
    // here instead.
    static constexpr const char* AllIPv4Addresses = "0.0.0.0";
    // Whether a listening address is every address ("::", or "0.0.0.0"
    // where the system has no IPv6).
    static bool IsEverywhere(const std::string& address)
    {
        return address == AllAddresses || address == AllIPv4Addresses;
    }

    std::filesystem::path folder;
    std::string address = AllAddresses;  // numeric
    int port = DefaultPort;
    UploadPolicy uploads = UploadPolicy::Off;
    ClientRules clients;
    int maxTransfers = DefaultMaxTransfers;
    int maxPerClient = DefaultMaxPerClient;
    std::int64_t uploadLimitBytes = DefaultUploadLimitBytes;
    // Every transfer answers from the listening port, for clients behind
    // NAT whose answers from a new port never reach them.
    bool answerFromListeningPort = false;
    TFTP_Options::ServerAllows allows;
    // The wall clock that names kept versions; the system's by default.
    std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };
};

}  // namespace ostrel
