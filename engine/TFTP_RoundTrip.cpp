#include "engine/TFTP_RoundTrip.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {
// RFC 6298's gains: 1/8 for the mean, 1/4 for the variation.
constexpr double MeanGain = 0.125;
constexpr double VariationGain = 0.25;
constexpr double VariationWeight = 4.0;
// Beyond this many doublings the period is at its maximum anyway.
constexpr int MostBackoffs = 16;
}  // namespace

void TFTP_RoundTrip::AddSample(std::int64_t ms)
{
    const double sample = static_cast<double>(std::max<std::int64_t>(ms, 0));
    if (!smoothedMs_) {
        smoothedMs_ = sample;
        variationMs_ = sample / 2;
        return;
    }
    variationMs_ = (1 - VariationGain) * variationMs_ + VariationGain * std::abs(*smoothedMs_ - sample);
    smoothedMs_ = (1 - MeanGain) * *smoothedMs_ + MeanGain * sample;
}

int TFTP_RoundTrip::PeriodMs() const
{
    double period = smoothedMs_ ? *smoothedMs_ + VariationWeight * variationMs_ : InitialMs;
    period = std::clamp(period, static_cast<double>(MinimumMs), static_cast<double>(MaximumMs));
    for (int i = 0; i < backoffs_ && period < MaximumMs; ++i) {
        period *= 2;
    }
    return static_cast<int>(std::min(period, static_cast<double>(MaximumMs)));
}

void TFTP_RoundTrip::BackOff()
{
    backoffs_ = std::min(backoffs_ + 1, MostBackoffs);
}

}  // namespace ostrel
