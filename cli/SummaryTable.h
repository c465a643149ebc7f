#pragma once
// The table after several transfers: one row per server in the order given
// (whatever the order they ended in),
// with the outcome, the bytes, the time and the reason of a failure, then a
// count of each outcome.

#include <map>
#include <string>
#include <vector>

namespace ostrel {

class TransferJob;
class TransferOutcome;

class SummaryTable {
public:
    void Add(const TransferJob& job, const TransferOutcome& outcome);
    // The table as lines, each ended.
    std::string Text() const;

private:
    using Row = std::vector<std::string>;
    std::map<std::size_t, Row> rows_;  // by the transfer's position
    int succeeded_ = 0;
    int failed_ = 0;
};

}  // namespace ostrel
