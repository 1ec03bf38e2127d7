// Several sides timed in turns: each benchmark iteration is a round that
// runs every side once, the first side moving on by one from round to
// round, so that a burst of load from the rest of the machine falls on all
// sides alike. Header-only.
#pragma once

#include "in_turns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <vector>

namespace bench_support {

// One side: its seconds for one run, negative when it failed.
using TurnSide = std::function<double()>;

// The seconds of each side per round, in the order of the rounds; empty
// when a side failed (the benchmark is then skipped with an error naming
// it). `next(order)` sets the order of the sides for the next round, from
// first to last as given; `after` runs after each round, untimed.
template <class NextOrder>
std::vector<std::vector<double>> TurnsInOrders(benchmark::State& state,
                                               const std::vector<TurnSide>& sides,
                                               const std::function<void()>& after, NextOrder next) {
    std::vector<std::vector<double>> times(sides.size());
    std::vector<std::size_t> order(sides.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (auto _ : state) {
        for (const std::size_t side : order) {
            const double seconds = sides[side]();
            if (seconds < 0) {
                state.SkipWithError("a side of the turns failed");
                return {};
            }
            times[side].push_back(seconds);
        }
        if (after)
            after();
        next(order);
    }
    return times;
}

// The first side moving on by one from round to round.
inline std::vector<std::vector<double>> RotatingTurns(benchmark::State& state,
                                                      const std::vector<TurnSide>& sides,
                                                      const std::function<void()>& after = {}) {
    return TurnsInOrders(state, sides, after, [](std::vector<std::size_t>& order) {
        std::rotate(order.begin(), order.begin() + 1, order.end());
    });
}

// Every order of the sides in turn (the six orders of three sides in six
// rounds): where a side's time depends on the side before it, each side
// follows each other one equally often, which one rotated order does not
// give.
inline std::vector<std::vector<double>> EveryOrderTurns(benchmark::State& state,
                                                        const std::vector<TurnSide>& sides,
                                                        const std::function<void()>& after = {}) {
    return TurnsInOrders(state, sides, after, [](std::vector<std::size_t>& order) {
        std::next_permutation(order.begin(), order.end());
    });
}

// The median over the rounds of a[i] / b[i].
inline double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios[i] = a[i] / b[i];
    return Median(std::move(ratios));
}

} // namespace bench_support
