#pragma once
// What a command-line benchmark run measured: the start-up delays, and the
// runs of each case (part, client, direction), with the bytes and blocks
// each run moved.

#include "bench/SampleSet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::bench {

struct CliCase {
    std::string part;          // "single", "parallel", "delayed"
    std::string client;        // "ostrel", "tftp-hpa", "engine", "atftp"
    std::string direction;     // "send", "receive"
    std::uint64_t bytes = 0;   // moved by one run, all transfers together
    std::uint64_t blocks = 0;  // DATA packets of one run
    SampleSet samples;
};

struct CliResults {
    std::vector<double> startupMs;
    std::vector<CliCase> cases;
    int loadProcesses = 0;

    const CliCase* Find(const std::string& part, const std::string& client, const std::string& direction) const
    {
        for (const CliCase& c : cases) {
            if (c.part == part && c.client == client && c.direction == direction) {
                return &c;
            }
        }
        return nullptr;
    }
};

}  // namespace ostrel::bench
