// Ours and a reference timed in turns: one pair per benchmark iteration,
// the order swapped from pair to pair, so that a burst of load from the
// rest of the machine falls on both sides alike; the figure is the median
// of the pairs' ratios, which one slow pair cannot move. Header-only.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_support {

template <class F> double SecondsOf(F&& f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(b - a).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

// The seconds of each side per pair, in the order of the iterations.
struct TurnTimes {
    std::vector<double> ours, reference;

    // The median over the pairs of ours / reference.
    double medianRatio() const {
        std::vector<double> ratios(ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            ratios[i] = ours[i] / reference[i];
        return Median(std::move(ratios));
    }
    // The median over the pairs of reference / ours (a share of the
    // reference's speed).
    double medianShare() const {
        std::vector<double> shares(ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i)
            shares[i] = reference[i] / ours[i];
        return Median(std::move(shares));
    }
    double medianOurs() const { return Median(ours); }
    double medianReference() const { return Median(reference); }
};

// Runs `ours` and `reference` once each per iteration of `state`, in turns;
// each gives the seconds it took (an outside program's wall time, say).
// `after` runs after each pair, untimed (to delete a result, say).
template <class Ours, class Reference, class After>
TurnTimes TurnsOf(benchmark::State& state, Ours&& ours, Reference&& reference, After&& after) {
    TurnTimes times;
    bool oursFirst = true;
    for (auto _ : state) {
        double mine = 0, theirs = 0;
        if (oursFirst) {
            mine = ours();
            theirs = reference();
        } else {
            theirs = reference();
            mine = ours();
        }
        after();
        oursFirst = !oursFirst;
        times.ours.push_back(mine);
        times.reference.push_back(theirs);
    }
    return times;
}

// Times `ours` and `reference` once each per iteration of `state`, in turns;
// `after` runs after each pair, untimed.
template <class Ours, class Reference, class After>
TurnTimes TimeInTurns(benchmark::State& state, Ours&& ours, Reference&& reference, After&& after) {
    return TurnsOf(
        state, [&] { return SecondsOf(ours); }, [&] { return SecondsOf(reference); }, after);
}

template <class Ours, class Reference>
TurnTimes TimeInTurns(benchmark::State& state, Ours&& ours, Reference&& reference) {
    return TimeInTurns(state, ours, reference, [] {});
}

} // namespace bench_support
