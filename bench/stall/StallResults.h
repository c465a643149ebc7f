#pragma once
// What the GUI-stall benchmark measured: for each direction, the runs with
// the window's thread free and held.

#include <cstdint>
#include <vector>

namespace ostrel::bench {

struct StallRun {
    double dataSeconds = 0;          // from the start until the data is done
    std::int64_t serverRepeats = 0;  // what the server sent beyond its due
    bool exact = false;              // succeeded, every byte the same
};

struct StallCase {
    bool send = true;
    std::vector<StallRun> free;
    std::vector<StallRun> held;
};

struct StallResults {
    std::uint64_t sizeMB = 0;
    int holdMs = 0;
    int loadProcesses = 0;
    std::vector<StallCase> cases;
};

}  // namespace ostrel::bench
