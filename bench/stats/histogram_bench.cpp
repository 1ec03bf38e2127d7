// Counting a million values into 100 histogram classes, against
// numpy.histogram on the same values, timed in the same run. The counter
// "speed_vs_numpy" is numpy's time over ours: the target is at least 0.5.
#include "core/stats/histogram_classes.h"

#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kValues = 1'000'000;
constexpr int kBins = 100;
constexpr double kMinimum = 0, kMaximum = 1;

const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> dist(-0.1, 1.1);
        std::vector<double> v(kValues);
        for (double& x : v)
            x = dist(rng);
        return v;
    }();
    return values;
}

// Best time of one numpy.histogram call over the same values (bins and
// range given, numpy's fast path for equal bins), in seconds; negative when
// numpy cannot be run.
double NumpySeconds() {
    static const double seconds = [] {
        const bench_support::ReferenceDataFile file(Values().data(),
                                                    Values().size() * sizeof(double));
        return bench_support::PythonTiming("import sys, timeit, numpy as np\n"
                                           "v = np.fromfile(sys.argv[1], dtype=np.float64)\n"
                                           "t = timeit.Timer(lambda: np.histogram(v, bins=" +
                                               std::to_string(kBins) + ", range=(" +
                                               std::to_string(kMinimum) + ", " +
                                               std::to_string(kMaximum) +
                                               ")))\n"
                                               "print('numpy', min(t.repeat(7, 5)) / 5)\n",
                                           "numpy", {file.path()}, false);
    }();
    return seconds;
}

void BM_CountHistogramClasses(benchmark::State& state) {
    const auto& values = Values();
    const double numpy = NumpySeconds();
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto counts = slidebank::CountHistogramClasses(values, kBins, kMaximum, kMinimum);
        benchmark::DoNotOptimize(counts.data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.counters["numpy_ms"] = numpy * 1e3;
    state.counters["ours_best_ms"] = best * 1e3;
    if (numpy > 0)
        state.counters["speed_vs_numpy"] = numpy / best;
}
BENCHMARK(BM_CountHistogramClasses)->Unit(benchmark::kMillisecond);

void BM_FillHistogramSeriesPercent(benchmark::State& state) {
    const auto& values = Values();
    for (auto _ : state) {
        slidebank::HistogramSeries series;
        slidebank::FillHistogramSeries(series, values, kBins, kMaximum, kMinimum, true);
        benchmark::DoNotOptimize(series.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_FillHistogramSeriesPercent)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
