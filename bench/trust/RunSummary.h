/*
 * Each total is a plain loop over `transfers`, so an empty run gives 0 for every count and sum.
 * Counts adds up the relay's counts, and LeastSent adds up the fewest datagrams each transfer
 * could have needed, so the two can be compared.
 */
#pragma once
// One run of one part: its transfers' outcomes and the totals the report
// shows.

#include "bench/trust/TransferOutcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::bench {

struct RunSummary {
    std::string part;
    int run = 0;  // from 1
    int runs = 0;
    double wallSeconds = 0;
    std::vector<TransferOutcome> transfers;

    int OkCount() const
    {
        int ok = 0;
        for (const TransferOutcome& t : transfers) {
            // Ok needs both a reported success and intact bytes.
            ok += t.Ok() ? 1 : 0;
        }
        return ok;
    }
    int Count() const { return static_cast<int>(transfers.size()); }
    // Summed from each transfer's request-plus-one-per-block floor.
    std::uint64_t LeastSent() const
    {
        std::uint64_t least = 0;
        for (const TransferOutcome& t : transfers) {
            least += t.leastSent;
        }
        return least;
    }
    TransferCounts Counts() const
    {
        TransferCounts total;
        for (const TransferOutcome& t : transfers) {
            total += t.counts;
        }
        return total;
    }
};

}  // namespace ostrel::bench
