#include "platform/real/RandomSource.h"

#include <chrono>
#include <cstdint>
#include <utility>

namespace ostrel {

namespace {

std::uint32_t EntropySeed()
{
    try {
        std::random_device device;
        return device();
    } catch (...) {
        // No entropy source: the clock still differs from run to run.
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

}  // namespace

RandomSource::RandomSource()
    : generator_(EntropySeed())
{
}

int RandomSource::InRange(int low, int high)
{
    if (low > high) {
        std::swap(low, high);
    }
    return std::uniform_int_distribution<int>(low, high)(generator_);
}

}  // namespace ostrel
