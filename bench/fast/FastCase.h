#pragma once
// One measured case of the fast-transfer benchmark: which server, which
// delay, which direction, which client asking for which window, how much it
// moves, its samples, and what Ostrel was granted.

#include "bench/BenchCase.h"
#include "bench/Kit.h"
#include "bench/SampleSet.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::bench {

enum class FastServer { TftpdHpa, Atftpd };
enum class FastClient { OstrelPlain, OstrelFast, TftpHpa, Atftp };

struct FastCase {
    FastServer server = FastServer::TftpdHpa;
    std::chrono::microseconds delay{0};  // FastOptions::Direct: no relay
    Direction direction = Direction::Send;
    FastClient client = FastClient::OstrelPlain;
    // The window asked for (Ostrel's own unless the relay lowered it); 0 for
    // the plain clients.
    int window = 0;
    bool windowComparison = false;  // one of the --windows runs
    // One of the --faults runs: what the relay did, and for each run the
    // datagrams the sender of the file sent per block of it.
    std::optional<FaultSettings> faults;
    std::vector<double> sentPerBlock;
    int failedRuns = 0;  // runs in which another client than Ostrel gave up
    std::uint64_t sizeKiB = 0;
    SampleSet samples;
    int grantedBlockSize = 0;  // Ostrel only, from its last run
    int grantedWindowSize = 0;
};

struct FastResults {
    std::vector<FastCase> cases;
    int loadProcesses = 0;  // spinning processes during the run; 0: none
};

}  // namespace ostrel::bench
