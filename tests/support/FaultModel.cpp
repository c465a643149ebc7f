/*
 * Draws each datagram's fate from a Mersenne Twister seeded from the settings, one Bernoulli draw
 * per kind of fault whose rate is positive.
 */
#include "support/FaultModel.h"

#include <algorithm>

namespace ostrel::testsupport {

FaultModel::FaultModel(const FaultSettings& settings)
    : settings_(settings)
    , random_(static_cast<std::uint32_t>(settings.seed))
{
}

bool FaultModel::Happens(double rate)
{
    // A rate of 0 or below short-circuits without a draw; a rate above 1 is clamped to certainty.
    return rate > 0.0 && std::bernoulli_distribution(std::min(rate, 1.0))(random_);
}

FaultModel::Fate FaultModel::Next()
{
    Fate fate;
    fate.lost = Happens(settings_.lossRate);
    // A lost datagram costs one draw only, because the duplicate and reorder draws are skipped.
    if (fate.lost) {
        return fate;
    }
    fate.twice = Happens(settings_.duplicateRate);
    fate.heldBack = Happens(settings_.reorderRate);
    return fate;
}

}  // namespace ostrel::testsupport
