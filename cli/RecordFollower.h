#pragma once
// Follows a transfer's record as it grows, for --verbose: each poll hands
// out the entries added since the last one, in the record's words. The
// record keeps its first and last entries only; entries it dropped before
// they were handed out are told as a count.

#include "engine/TransferRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class RecordFollower {
public:
    std::vector<std::string> TakeNew(const TransferRecord& record);

private:
    // Entries of the whole record (kept or not) handed out so far.
    std::int64_t handedOut_ = 0;
};

}  // namespace ostrel
