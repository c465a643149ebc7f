#pragma once
// When a transfer repeats what the peer has not answered, and when it gives
// up. Plain transfers keep the classic rule: a period of 3 s, and failure at
// the expiry after MaxRetries repeats in a row. With negotiated options the
// period follows the measured round trip (TFTP_RoundTrip), doubles with each
// repeat, and the transfer gives up once NoProgressLimitMs have passed since
// the last progress, which the last period never overshoots. Only progress
// resets the count and the limit: a repeat of ours never does, however it
// was caused.

#include "engine/TFTP_RoundTrip.h"
#include "engine/TFTP_Timeout.h"

#include <cstdint>

namespace ostrel {

class TFTP_Retransmission {
public:
    static constexpr int PlainPeriodMs = TFTP_Timeout::RetransmitPeriodMs;
    static constexpr int MaxRetries = 5;
    // As long as the plain rule's five repeats allow.
    static constexpr int NoProgressLimitMs = 18000;

    // From the moment the options are granted the adaptive rule applies.
    void BecomeAdaptive() { adaptive_ = true; }
    bool Adaptive() const { return adaptive_; }

    // The transfer moved on at `nowMs` (its start counts as progress).
    void Progress(std::int64_t nowMs);
    // A repeat is due at `nowMs` (the timer expired, or an ACK showed a
    // loss): true when it may go, and then it is counted; false when the
    // transfer must give up instead.
    bool TakeRepeat(std::int64_t nowMs);
    // Repeats since the last progress.
    int Repeats() const { return repeats_; }
    // The period to arm the timer with at `nowMs`.
    int PeriodMs(std::int64_t nowMs) const;

    TFTP_RoundTrip& RoundTrip() { return roundTrip_; }
    const TFTP_RoundTrip& RoundTrip() const { return roundTrip_; }

private:
    bool adaptive_ = false;
    int repeats_ = 0;
    std::int64_t lastProgressMs_ = 0;
    TFTP_RoundTrip roundTrip_;
};

}  // namespace ostrel
