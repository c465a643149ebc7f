#pragma once
// The rules one transfer must keep whatever the server sends, judged step by
// step from the outside: what the engine wrote during the step and where it
// stands after it. A step is the start, one datagram handed to the transfer,
// or a stretch of virtual time no longer than one retransmission period. The
// oracle follows the transfer with a small model of its own (the server's
// transfer port once learned, the blocks acknowledged or sent, the time of
// the last progress and the repeats since) and aborts the process with a
// message at the first broken rule, so that libFuzzer keeps the input.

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

class TransferOracle {
public:
    static constexpr const char* ServerAddress = "192.0.2.7";
    static constexpr int RequestPort = 69;
    static constexpr int RetransmitPeriodMs = 3000;
    // A step on the clock is at most this long, so it holds at most one expiry.
    static constexpr int LongestClockStepMs = RetransmitPeriodMs;

    struct Transfer {
        bool receive = false;
        std::string fileName;  // the local file, sent or received into
        std::string mode;      // "octet" or "netascii"
        std::string content;   // a send's file
        Folder folderBefore;
    };

    explicit TransferOracle(Transfer transfer);

    // Names the step being judged, for the message if a rule breaks.
    void SetContext(std::function<std::string()> describe) { describe_ = std::move(describe); }

    void CheckStart(const Step& step);
    void CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step);
    void CheckClock(const Step& step);
    void CheckEnd(const TransferState& state, const Folder& folderAfter);

private:
    [[noreturn]] void Broken(const std::string& rule) const;
    void Require(bool holds, const std::string& rule) const;

    void CheckEveryStep(const Step& step);
    void ExpectIgnored(const Step& step, const std::string& what);
    void ExpectServerError(const std::string& data, const Step& step);
    void ExpectIllegalOperation(int port, const Step& step, bool orIgnored);
    void CheckStranger(int port, const std::string& data, const Step& step);
    void CheckReceiverPacket(int port, const std::string& data, const Step& step);
    void CheckSenderPacket(int port, const std::string& data, const Step& step);
    // The step wrote exactly `packet`, to the server's address at `port`.
    void ExpectOnly(const Step& step, int port, const std::string& packet, const std::string& what);
    void Progress(int port, const Step& step);

    Transfer transfer_;
    std::string request_;
    std::function<std::string()> describe_;

    int localPort_ = 0;
    std::optional<int> serverPort_;   // the server's transfer port, once learned
    sim::SentDatagram lastToServer_;  // what an expiry repeats
    std::int64_t progressAt_ = 0;     // when the timer last started afresh
    int repeats_ = 0;                 // expiries since then
    std::int64_t blocks_ = 0;         // DATA blocks acknowledged (receive) or sent (send)
    bool finalBlock_ = false;         // the short block was acknowledged or sent
    std::string payloads_;            // their payloads, in block order
};

}  // namespace ostrel::fuzz
