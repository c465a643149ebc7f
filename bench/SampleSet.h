#pragma once
// The repeated measurements of one case (direction, size, client): their
// medians, each figure taken on its own, and the mean time of a run.

#include "bench/Sample.h"

#include <vector>

namespace ostrel::bench {

class SampleSet {
public:
    void Add(const Sample& sample) { samples_.push_back(sample); }

    double MedianDataSeconds() const { return Median(Values(&Sample::dataSeconds)); }
    double FastestDataSeconds() const;
    double SlowestDataSeconds() const;
    // A run's time on average: every run moved the same bytes, so the
    // throughput over it is what a series of transfers achieves, with every
    // run counted, where a median of a wide spread rests on the one or two
    // in the middle.
    double MeanDataSeconds() const;
    double MedianWholeSeconds() const { return Median(Values(&Sample::wholeSeconds)); }
    double MedianCpuSeconds() const { return Median(Values(&Sample::cpuSeconds)); }
    long MedianMaxRssKiB() const;

    // The middle value (the mean of the two middle ones); 0 for none.
    static double Median(std::vector<double> values);

private:
    template <class Field> std::vector<double> Values(Field Sample::*field) const
    {
        std::vector<double> values;
        for (const Sample& sample : samples_) {
            values.push_back(static_cast<double>(sample.*field));
        }
        return values;
    }
    std::vector<Sample> samples_;
};

}  // namespace ostrel::bench
