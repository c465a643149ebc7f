#pragma once
// Random numbers for a real backend: a generator seeded from the system's
// entropy source (the clock where there is none).

#include <random>

namespace ostrel {

class RandomSource {
public:
    RandomSource();
    // A uniformly drawn integer from low to high inclusive (in either order).
    int InRange(int low, int high);

private:
    std::mt19937 generator_;
};

}  // namespace ostrel
