#include "engine/TFTP_RoundTrip.h"

#include "platform/Backend.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// RFC 6298's gains: 1/8 for the mean, 1/4 for the variation.
constexpr double MeanGain = 0.125;
constexpr double VariationGain = 0.25;
constexpr double VariationWeight = 4.0;
// A sample this many times below the smoothed round trip restarts it.
constexpr double FarBelowFactor = 4.0;
// Beyond this many doublings the period is at its maximum anyway.
constexpr int MostBackoffs = 16;
}  // namespace

void TFTP_RoundTrip::AddSample(std::int64_t us)
{
    const double sample = static_cast<double>(std::max<std::int64_t>(us, 0));
    // No answer comes sooner than the path's round trip, but one may come
    // later, after the peer's own timer or a stall: a sample far below the
    // smoothed round trip shows that the earlier ones held such waits, and
    // the estimate starts again from it.
    if (!smoothedUs_ || sample < *smoothedUs_ / FarBelowFactor) {
        smoothedUs_ = sample;
        variationUs_ = sample / 2;
        return;
    }
    variationUs_ = (1 - VariationGain) * variationUs_ + VariationGain * std::abs(*smoothedUs_ - sample);
    smoothedUs_ = (1 - MeanGain) * *smoothedUs_ + MeanGain * sample;
}

int TFTP_RoundTrip::PeriodMs() const
{
    double period = smoothedUs_ ? static_cast<double>(LongestUs()) / Backend::MicrosecondsPerMs : InitialMs;
    period = std::clamp(period, static_cast<double>(MinimumMs), static_cast<double>(MaximumMs));
    for (int i = 0; i < backoffs_ && period < MaximumMs; ++i) {
        period *= 2;
    }
    return static_cast<int>(std::min(period, static_cast<double>(MaximumMs)));
}

std::int64_t TFTP_RoundTrip::LongestUs() const
{
    return smoothedUs_ ? static_cast<std::int64_t>(*smoothedUs_ + VariationWeight * variationUs_) : UnmeasuredUs;
}

std::int64_t TFTP_RoundTrip::SmoothedUs() const
{
    return smoothedUs_ ? static_cast<std::int64_t>(*smoothedUs_) : UnmeasuredUs;
}

std::int64_t TFTP_RoundTrip::LossEvidenceUs() const
{
    const auto measured = static_cast<double>(LongestUs());
    const double ceiling = static_cast<double>(MaximumMs) * Backend::MicrosecondsPerMs;
    double evidence = std::min(measured + static_cast<double>(LossEvidenceFloorUs), ceiling);
    for (int i = 0; i < backoffs_ && evidence < ceiling; ++i) {
        evidence *= 2;
    }
    return static_cast<std::int64_t>(std::min(evidence, ceiling));
}

void TFTP_RoundTrip::BackOff()
{
    backoffs_ = std::min(backoffs_ + 1, MostBackoffs);
}

}  // namespace ostrel
