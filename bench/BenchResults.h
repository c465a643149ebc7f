#pragma once
// The results of a whole run: every measured case, the floor below which
// no peak RSS figure can go, and how many processes kept the cores busy.

#include "bench/BenchCase.h"

#include <cstdint>
#include <vector>

namespace ostrel::bench {

struct BenchResults {
    std::vector<BenchCase> cases;
    long rssFloorKiB = 0;   // ru_maxrss of a child that does nothing
    int loadProcesses = 0;  // spinning processes during the run; 0: none

    const BenchCase* Find(Direction direction, std::uint64_t sizeMB, Client client, int transfers = 1) const
    {
        for (const BenchCase& c : cases) {
            if (c.direction == direction && c.sizeMB == sizeMB && c.client == client && c.transfers == transfers) {
                return &c;
            }
        }
        return nullptr;
    }
};

}  // namespace ostrel::bench
