#pragma once
// How one planned transfer went: what Ostrel reported, whether the bytes
// arrived intact, how long it took, and what the relay counted.

#include "bench/Kit.h"
#include "bench/trust/PlannedTransfer.h"

#include <cstdint>
#include <string>

namespace ostrel::bench {

struct TransferOutcome {
    PlannedTransfer plan;
    bool reportedSuccess = false;
    bool intact = false;
    bool timedOut = false;
    int exitCode = -1;  // of the child that ran it; -1: killed
    std::string stage;  // as reported; empty when there was no report
    std::string code;
    std::string text;
    double dataSeconds = 0;   // from the child's start until the data had moved
    double wholeSeconds = 0;  // from the child's start until the transfer ended
    TransferCounts counts;
    // The fewest datagrams Ostrel can send for the file: the request and
    // one per block (DATA or ACK), the short last block included.
    std::uint64_t leastSent = 0;
    std::string output;  // the child's report (this transfer's lines)

    bool Ok() const { return reportedSuccess && intact; }
};

}  // namespace ostrel::bench
