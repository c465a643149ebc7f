#pragma once
// How soon one kind of datagram tends to arrive after the moment it becomes
// due, and so how long spinning for it may last (ReplyWait). It keeps a
// smoothed figure of the arrival times, measured when the datagram comes
// while spinning and from the read notification when it comes later, and
// spins only while that figure is short: a slow device or link
// (milliseconds) gets no spinning, and its datagrams still keep the figure
// up to date, so a link that becomes fast is noticed. A spin that ends
// without the datagram stops spinning for a number of arrivals that doubles
// with each such miss.

#include <cstdint>

namespace ostrel {

class ArrivalEstimate {
public:
    // Beyond this, sleeping in the event loop costs less than spinning.
    static constexpr std::int64_t LongestWaitNs = 200'000;

    // How long a spin may last; 0 when spinning does not pay.
    std::int64_t Budget() const;
    // Whether this arrival may be spun for (after a miss, some may not).
    bool TakeTurn();
    // The datagram came this long after it became due.
    void Learn(std::int64_t arrivalNs);
    // It came within the spin.
    void Caught(std::int64_t arrivalNs);
    // The spin ended without it.
    void Missed();

private:
    std::int64_t typicalNs_ = -1;  // smoothed arrival time; -1 until known
    int arrivalsToSkip_ = 0;       // arrivals to let come without spinning
    int skipAfterMiss_ = 0;        // the same after the next miss
};

}  // namespace ostrel
