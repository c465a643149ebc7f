#include "engine/TFTP_Retransmission.h"

#include <algorithm>

namespace ostrel {

void TFTP_Retransmission::Progress(std::int64_t nowMs)
{
    repeats_ = 0;
    lastProgressMs_ = nowMs;
    roundTrip_.ResetBackOff();
}

bool TFTP_Retransmission::TakeRepeat(std::int64_t nowMs)
{
    if (adaptive_ ? nowMs - lastProgressMs_ >= NoProgressLimitMs : repeats_ >= MaxRetries) {
        return false;
    }
    ++repeats_;
    if (adaptive_) {
        roundTrip_.BackOff();
    }
    return true;
}

int TFTP_Retransmission::PeriodMs(std::int64_t nowMs) const
{
    if (!adaptive_) {
        return PlainPeriodMs;
    }
    // The expiry that finds the limit reached comes at the limit, not a
    // doubled period after it.
    const std::int64_t left = lastProgressMs_ + NoProgressLimitMs - nowMs;
    return static_cast<int>(std::clamp<std::int64_t>(left, 1, roundTrip_.PeriodMs()));
}

}  // namespace ostrel
