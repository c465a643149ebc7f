#pragma once
// The one model of a faulty network, shared by the simulation (SimWorld) and
// the loopback relay (FaultRelay): for each datagram, whether it is lost,
// sent twice, or held back so that the next one overtakes it, drawn from a
// seeded generator as FaultSettings' rates say. A rate of 0 draws nothing,
// so adding a kind of fault leaves the draws of the others as they were.

#include "support/FaultSettings.h"

#include <cstdint>
#include <random>

namespace ostrel::testsupport {

class FaultModel {
public:
    struct Fate {
        bool lost = false;
        bool twice = false;
        bool heldBack = false;
    };

    explicit FaultModel(const FaultSettings& settings = {});

    FaultSettings& Settings() { return settings_; }
    const FaultSettings& Settings() const { return settings_; }
    // Starts the draws again from `seed`, or from a seed made of several
    // (a transfer's own faults from the run's seed and its file's name).
    void Reseed(std::uint32_t seed) { random_.seed(seed); }
    void Reseed(std::seed_seq& seed) { random_.seed(seed); }

    // The fate of the next datagram: a lost one is neither sent twice nor
    // held back.
    Fate Next();

private:
    bool Happens(double rate);

    FaultSettings settings_;
    std::mt19937 random_;
};

}  // namespace ostrel::testsupport
