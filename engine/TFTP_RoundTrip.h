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

    // One round trip measured, from a packet sent once to its answer.
    void AddSample(std::int64_t ms);
    // The period to wait now, with the backoff of the retries so far.
    int PeriodMs() const;
    // A retry: the next period is twice as long (up to MaximumMs).
    void BackOff();
    // Progress: the period follows the measurement again.
    void ResetBackOff() { backoffs_ = 0; }
    // The smoothed round trip; 0 before the first measurement.
    std::int64_t SmoothedMs() const { return smoothedMs_ ? static_cast<std::int64_t>(*smoothedMs_) : 0; }

private:
    std::optional<double> smoothedMs_;
    double variationMs_ = 0;
    int backoffs_ = 0;
};

}  // namespace ostrel
