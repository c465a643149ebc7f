#pragma once
// The exact rules a plain client's transfer must keep whatever the server
// sends, judged step by step from the outside (StepOracle). The
// oracle follows the transfer with a small model of its own (the server's
// transfer port once learned, the blocks acknowledged or sent, the time of
// the last progress and the repeats since) and aborts the process with a
// message at the first broken rule, so that libFuzzer keeps the input.

#include "fuzz/StepOracle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::fuzz {

class TransferOracle final : public StepOracle {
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

    void CheckStart(const Step& step) override;
    void CheckDatagram(const std::string& address, int port, const std::string& data, const Step& step) override;
    void CheckClock(const Step& step) override;
    void CheckEnd(const TransferState& state, const Folder& folderAfter) override;

private:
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
