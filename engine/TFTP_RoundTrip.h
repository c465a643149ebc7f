#pragma once
// The retransmission period of a transfer that negotiated options, from the
// measured round trip (adaptive, as RFC 1123 4.2.3.2 asks; computed the way
// RFC 6298 does): the smoothed round trip plus four times its variation,
// doubled on each retry without progress, never shorter than MinimumMs (a
// busy machine answers late, and a spurious repeat costs a whole window) and
// never longer than the plain period.

#include <cstdint>
#include <optional>

namespace ostrel {

class TFTP_RoundTrip {
public:
    static constexpr int MinimumMs = 200;
    static constexpr int MaximumMs = 3000;
    // Before the first measurement.
    static constexpr int InitialMs = 1000;

    // One round trip measured, in microseconds, from a packet sent once to
    // its answer.
    void AddSample(std::int64_t us);
    // The period to wait now, with the backoff of the retries so far.
    int PeriodMs() const;
    // A retry: the next period is twice as long (up to MaximumMs).
    void BackOff();
    // Progress: the period follows the measurement again.
    void ResetBackOff() { backoffs_ = 0; }
    // Stands for the round trip before the first measurement: longer than
    // a round trip on loopback, far shorter than a period.
    static constexpr std::int64_t UnmeasuredUs = 1000;

    // How long after a block's last sending an ACK that leaves it out shows
    // it lost: the smoothed round trip plus four times its variation plus
    // LossEvidenceFloorUs, doubled as PeriodMs is. Sooner, the ACK may only
    // be a duplicate older than the block, or come from a receiver that
    // acknowledges every block, whose ACKs come a round trip after each
    // block however steady the round trip is.
    std::int64_t LossEvidenceUs() const;
    // The smoothed round trip alone (UnmeasuredUs before a measurement).
    std::int64_t SmoothedUs() const;
    // Above the round trip of loopback and a busy machine's scheduling delay,
    // far below a period: a duplicate that a relay or the receiver adds
    // arrives well within it.
    static constexpr std::int64_t LossEvidenceFloorUs = 5000;

private:
    // The longest a round trip is expected to take: the smoothed round trip
    // plus four times its variation (UnmeasuredUs before a measurement).
    std::int64_t LongestUs() const;

    std::optional<double> smoothedUs_;
    double variationUs_ = 0;
    int backoffs_ = 0;
};

}  // namespace ostrel
