#pragma once
// The repeated measurements of one case (direction, size, client): their
// medians, each figure taken on its own, and the time of all runs together.

#include "bench/Sample.h"

#include <cstddef>
#include <vector>

namespace ostrel::bench {

class SampleSet {
public:
    void Add(const Sample& sample) { samples_.push_back(sample); }

    double MedianDataSeconds() const { return Median(Values(&Sample::dataSeconds)); }
    double FastestDataSeconds() const;
    double SlowestDataSeconds() const;
    // Every run's time added up: the same bytes moved over and over, so
    // throughput over it is what a series of transfers achieves, and every
    // run counts, where a median of a wide spread rests on the one or two
    // in the middle.
    double TotalDataSeconds() const;
    std::size_t Count() const { return samples_.size(); }
    double MedianWholeSeconds() const { return Median(Values(&Sample::wholeSeconds)); }
    double MedianCpuSeconds() const { return Median(Values(&Sample::cpuSeconds)); }
    long MedianMaxRssKiB() const;

private:
    template <class Field> std::vector<double> Values(Field Sample::*field) const
    {
        std::vector<double> values;
        for (const Sample& sample : samples_) {
            values.push_back(static_cast<double>(sample.*field));
        }
        return values;
    }
    static double Median(std::vector<double> values);

    std::vector<Sample> samples_;
};

}  // namespace ostrel::bench
