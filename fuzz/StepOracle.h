#pragma once
// What the fuzz target's oracles judge, and what they share. A step is the
// start, one datagram handed to the transfer, or a stretch of virtual time
// that holds at most one due event and is no longer than one plain
// retransmission period; the oracles see what the engine wrote during the
// step and where it stands after it. An oracle aborts the process with a
// message at the first broken rule, so that libFuzzer keeps the input.

#include "fuzz/Judge.h"
#include "support/sim/SimWorld.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::fuzz {

// Where the transfer stands, as the engine reports it.
struct TransferState {
    int stage = 0;
    int errorCode = 0;
    std::string errorText;
    int blockSize = 0;
    int windowSize = 0;
    bool optionsInEffect = false;
    std::optional<int> peerPort;  // once the peer's transfer port is known
};

// What one step did.
struct Step {
    std::int64_t from = 0;  // virtual time when the step began
    std::int64_t to = 0;    // and when it ended
    int stageBefore = 0;
    std::vector<sim::SentDatagram> sent;
    TransferState after;
};

// The local folder's files, name to content.
using Folder = std::map<std::string, std::string>;

// The packets of a step, as "DATA 5, ACK 2, ..." (for messages and traces).
std::string Listed(const std::vector<sim::SentDatagram>& sent);

class StepOracle : public Judge {
public:
    virtual void CheckStart(const Step& step) = 0;
    virtual void CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step) = 0;
    virtual void CheckClock(const Step& step) = 0;
    virtual void CheckEnd(const TransferState& state, const Folder& folderAfter) = 0;
};

}  // namespace ostrel::fuzz
