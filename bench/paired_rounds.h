#pragma once
// A ratio measured as pairs: each round runs the library's operation once and its baseline once,
// one right after the other in the same process (which goes first alternates), so that a change
// in the machine's load between rounds reaches both sides of a pair alike. The figure of a run
// is the median of the rounds' ratios with its 95 % confidence interval, their lowest and
// highest, each side's median time, and the one-minute load average when the rounds started.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// The machine's one-minute load average (0 when it cannot be read).
inline double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The bounds of a distribution-free 95 % confidence interval of the values' median: the k-th
// lowest and the k-th highest value, for the largest k at which the chance that the median lies
// outside them (twice a binomial tail, each value a coin toss above or below the median) stays
// within 5 %. A goal inside the interval is one the rounds cannot tell met or missed. With fewer
// than six values there is no such interval: the lowest and the highest are given.
inline std::pair<double, double> MedianInterval(std::vector<double> values) {
    if (values.empty()) return {0, 0};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // tail: the chance that at most k - 1 of the n values fall below the median.
    double term = std::pow(0.5, static_cast<double>(n)), tail = term;
    size_t k = 0;
    while (k + 1 <= n / 2 && 2 * tail <= 0.05) {
        ++k;
        term *= static_cast<double>(n - k + 1) / static_cast<double>(k);
        tail += term;
    }
    const size_t low = k == 0 ? 0 : k - 1;
    return {values[low], values[n - 1 - low]};
}

// How a pair's ratio is read.
enum class Ratio {
    Share,  // baseline time over library time: 1 (100 %) is as fast as the baseline
    Times,  // library time over baseline time: how many baselines one library run costs
};

// One side of a pair that times itself (a side whose measured part is only some of what it
// does): its time in milliseconds, or a negative value (with a reason) when it failed.
using TimedRoundFn = std::function<double(std::string& error)>;
// One side of a pair timed whole: runs the operation once; false (with a reason) when it failed.
using RoundFn = std::function<bool(std::string& error)>;

// Runs the benchmark's iterations as pairs (library, baseline); the reported time of an
// iteration is the library's. before, when given, runs untimed ahead of each side, told which
// side comes (to remove what the last one wrote, or hand a port over). Counters: ratio_median,
// ratio_median_low and ratio_median_high (its 95 % interval), ratio_min, ratio_max, library_ms and
// baseline_ms (medians), load (one-minute load average at the start). Use with UseManualTime()
// and Iterations(rounds).
inline void PairedTimedRounds(benchmark::State& state, Ratio kind, const TimedRoundFn& library,
                              const TimedRoundFn& baseline,
                              const std::function<void(bool library)>& before = {}) {
    std::vector<double> libraryMs, baselineMs, ratios;
    const double load = LoadAverage();
    std::string error;
    bool libraryFirst = true;
    for (auto _ : state) {
        double libraryTime = 0, baselineTime = 0;
        for (int side = 0; side < 2; ++side) {
            const bool isLibrary = (side == 0) == libraryFirst;
            if (before) before(isLibrary);
            const double ms = (isLibrary ? library : baseline)(error);
            if (ms < 0) {
                state.SkipWithError(error.c_str());
                return;
            }
            (isLibrary ? libraryTime : baselineTime) = ms;
        }
        libraryFirst = !libraryFirst;
        state.SetIterationTime(libraryTime / 1000);
        libraryMs.push_back(libraryTime);
        baselineMs.push_back(baselineTime);
        ratios.push_back(kind == Ratio::Share ? baselineTime / libraryTime
                                              : libraryTime / baselineTime);
    }
    state.counters["ratio_median"] = Median(ratios);
    const auto [low, high] = MedianInterval(ratios);
    state.counters["ratio_median_low"] = low;
    state.counters["ratio_median_high"] = high;
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["library_ms"] = Median(libraryMs);
    state.counters["baseline_ms"] = Median(baselineMs);
    state.counters["load"] = load;
}

// The same with each side timed whole.
inline void PairedRounds(benchmark::State& state, Ratio kind, const RoundFn& library,
                         const RoundFn& baseline,
                         const std::function<void(bool library)>& before = {}) {
    const auto timed = [](const RoundFn& side) {
        return [&side](std::string& error) {
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            if (!side(error)) return -1.0;
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
    };
    PairedTimedRounds(state, kind, timed(library), timed(baseline), before);
}

}  // namespace benchsupport
