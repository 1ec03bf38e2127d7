// Several sides timed in turns: each benchmark iteration is a round that
// runs every side once, the first side moving on by one from round to
// round, so that a burst of load from the rest of the machine falls on all
// sides alike. Header-only.
#pragma once

#include "in_turns.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace bench_support {

// One side: its seconds for one run, negative when it failed.
using TurnSide = std::function<double()>;

// The seconds of each side per round, in the order of the rounds; empty
// when a side failed (the benchmark is then skipped with an error naming
// it). `after` runs after each round, untimed.
inline std::vector<std::vector<double>> RotatingTurns(benchmark::State& state,
                                                      const std::vector<TurnSide>& sides,
                                                      const std::function<void()>& after = {}) {
    std::vector<std::vector<double>> times(sides.size());
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (round + k) % sides.size();
            const double seconds = sides[side]();
            if (seconds < 0) {
                state.SkipWithError("a side of the turns failed");
                return {};
            }
            times[side].push_back(seconds);
        }
        if (after)
            after();
        ++round;
    }
    return times;
}

// The median over the rounds of a[i] / b[i].
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios[i] = a[i] / b[i];
    return Median(std::move(ratios));
}

} // namespace bench_support
