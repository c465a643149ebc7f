#pragma once
// One finished transfer as one line of JSON, for --json: the direction, the
// server, the names, the mode, the options granted, what moved in how long,
// the outcome with the failing side and code, and the digests.

#include <string>

namespace ostrel {

class TransferJob;
class TransferOutcome;

class JsonLine {
public:
    // The object on one line, without the line's end.
    static std::string For(const TransferJob& job, const TransferOutcome& outcome);
};

}  // namespace ostrel
