// The statistics of one dose of the response curve over a million values,
// against numpy on the same values, timed in the same run: the mean against
// np.mean, the population SD against np.std, the 95th percentile against
// np.partition. The counter "speed_vs_numpy" is numpy's time over ours: the
// target is at least 0.5.
#include "core/stats/response_curve.h"
#include "core/stats/stat_choice.h"

#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kValues = 1'000'000;
constexpr int kPercent = 95;

const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(7);
        std::lognormal_distribution<double> dist(1.0, 0.8);
        std::vector<double> v(kValues);
        for (double& x : v)
            x = dist(rng);
        return v;
    }();
    return values;
}

// Best time of one numpy call over the same values, in seconds; negative
// when numpy cannot be run.
double NumpySeconds(const std::string& expression) {
    const bench_support::ReferenceDataFile file(Values().data(), Values().size() * sizeof(double));
    return bench_support::PythonTiming("import sys, timeit, numpy as np\n"
                                       "v = np.fromfile(sys.argv[1], dtype=np.float64)\n"
                                       "k = int(v.size * 0.95)\n"
                                       "t = timeit.Timer(lambda: " +
                                           expression +
                                           ")\n"
                                           "print('numpy', min(t.repeat(7, 3)) / 3)\n",
                                       "numpy", {file.path()}, false);
}

void Run(benchmark::State& state, int statistic, int errorBar, const std::string& numpyCall) {
    const auto& values = Values();
    const double numpy = NumpySeconds(numpyCall);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto value = slidebank::ComputeDoseValue(values, statistic, kPercent, errorBar);
        benchmark::DoNotOptimize(value);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    state.counters["numpy_ms"] = numpy * 1e3;
    state.counters["ours_best_ms"] = best * 1e3;
    if (numpy > 0)
        state.counters["speed_vs_numpy"] = numpy / best;
}

void BM_DoseMean(benchmark::State& state) {
    Run(state, slidebank::kStatMean, slidebank::kNoErrorBar, "np.mean(v)");
}
BENCHMARK(BM_DoseMean)->Unit(benchmark::kMillisecond);

void BM_DoseStandardDeviation(benchmark::State& state) {
    Run(state, slidebank::kStatMean, slidebank::kStdDevErrorBar, "np.std(v)");
}
BENCHMARK(BM_DoseStandardDeviation)->Unit(benchmark::kMillisecond);

void BM_DosePercentile95(benchmark::State& state) {
    Run(state, slidebank::kStatPercentile, slidebank::kNoErrorBar, "np.partition(v, k)[k]");
}
BENCHMARK(BM_DosePercentile95)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
