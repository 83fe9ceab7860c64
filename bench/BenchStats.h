#pragma once
// The minimum and the median of a benchmark's samples (e.g. of N runs taken
// in turns with their floor): the minimum is what the machine allows at best,
// the median what a run usually meets on a loaded machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vxbench {

struct MinMedian {
    double min = 0;
    double median = 0;
};

inline MinMedian minMedian(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {samples.front(), median};
}

// Sets the counters <name>_min_ms and <name>_median_ms from samples in
// milliseconds, and returns both.
inline MinMedian setMinMedianMs(benchmark::State& state, const std::string& name, const std::vector<double>& samples)
{
    const MinMedian m = minMedian(samples);
    state.counters[name + "_min_ms"] = m.min;
    state.counters[name + "_median_ms"] = m.median;
    return m;
}

} // namespace vxbench
