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

// A figure beside its floor: the medians and minima of both (<name>_ms,
// <name>_min_ms, <floorName>_ms, <floorName>_min_ms) and their ratios
// (<floorName>_ratio of the medians, <floorName>_ratio_min of the minima).
inline void reportBeside(benchmark::State& state, const std::string& name, const std::vector<double>& program,
    const std::string& floorName, const std::vector<double>& floor)
{
    const MinMedian p = minMedian(program);
    const MinMedian f = minMedian(floor);
    state.counters[name + "_ms"] = p.median;
    state.counters[name + "_min_ms"] = p.min;
    state.counters[floorName + "_ms"] = f.median;
    state.counters[floorName + "_min_ms"] = f.min;
    state.counters[floorName + "_ratio"] = p.median / f.median;
    state.counters[floorName + "_ratio_min"] = p.min / f.min;
}

} // namespace vxbench
