#pragma once
// What a server benchmark run measured: one row per part, server, client
// and number of clients, with the median of its runs.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::bench {

enum class ServePart { Fetch, Upload, Delayed, Faults, Memory };

struct ServeRow {
    ServePart part = ServePart::Fetch;
    std::string server;
    std::string client;
    int clients = 1;
    std::uint64_t bytesEach = 0;
    double seconds = 0;         // first client's start to the last one's end
    double slowestSeconds = 0;  // the slowest client's own time
    double medianSeconds = 0;   // the median client's own time
    double serverCpuSeconds = 0;
    long serverPeakRssKiB = 0;
    std::string note;  // what the server granted, leftovers

    double MBPerSecond() const;
};

struct ServeResults {
    std::vector<ServeRow> rows;
    int loadProcesses = 0;
    std::vector<std::string> notes;  // what could not be measured, and why

    const ServeRow* Find(ServePart part, const std::string& server, const std::string& client, int clients) const;
};

}  // namespace ostrel::bench
