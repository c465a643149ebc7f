/*
 * Figures for a set of repeated Samples: medians, fastest, slowest and mean. Each figure is pulled
 * from every sample on its own, so medians of different fields may come from different runs.
 */
#include "bench/SampleSet.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace ostrel::bench {

double SampleSet::Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // E.g. {3, 1, 2} gives 2; {4, 1, 3, 2} sorts to 1, 2, 3, 4 with middle 2, so (2 + 3) / 2 =
    // 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double SampleSet::FastestDataSeconds() const
{
    const std::vector<double> values = Values(&Sample::dataSeconds);
    // An empty set gives 0 here, in the slowest and in the mean.
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double SampleSet::SlowestDataSeconds() const
{
    const std::vector<double> values = Values(&Sample::dataSeconds);
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double SampleSet::MeanDataSeconds() const
{
    const std::vector<double> values = Values(&Sample::dataSeconds);
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

long SampleSet::MedianMaxRssKiB() const
{
    // The median is rounded half away from zero: medians of 1000 and 1001 KiB give 1000.5, which
    // becomes 1001.
    return std::lround(Median(Values(&Sample::maxRssKiB)));
}

}  // namespace ostrel::bench
