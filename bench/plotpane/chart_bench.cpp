// The on-line chart's hot paths against references measured in the same
// run:
//   the whole-image trace of a 2048 x 2048 16-bit plane, its bandwidth over
//   the bytes read against memcpy (2 per byte): trace_bandwidth_vs_memcpy
//   >= 0.5;
//   ten region traces covering 60% of that plane (masks made from the
//   regions as the chart makes them each time point) against numpy's
//   plane[mask].mean() over the same ten masks: traces_speed_vs_numpy >= 1.0;
//   a time point added to 50 series of 65535 points against one added to 50
//   series of 1000 points, each at its history's limit, in the chart's own
//   series store: history_short_over_long (the 1000-point time over the
//   65535-point one) >= 0.5.
// Times are the best runs, the statistic least disturbed by other work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chart_measure.h"
#include "chart_series.h"
#include "platform/region.h"
#include "python_timings.h"

namespace chartbench {

constexpr std::uint32_t kSide = 2048;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::vector<std::uint16_t>& Plane() {
    static const std::vector<std::uint16_t> plane = [] {
        std::vector<std::uint16_t> p(std::size_t(kSide) * kSide);
        std::mt19937 random(3);
        for (auto& v : p)
            v = std::uint16_t(random());
        return p;
    }();
    return plane;
}

chart::PlaneSample Sample() {
    return {reinterpret_cast<const std::byte*>(Plane().data()), MM_16_BIT_GREY, kSide, kSide};
}

void BM_WholeImageTrace(benchmark::State& state) {
    const chart::PlaneSample plane = Sample();
    const std::size_t bytes = Plane().size() * sizeof(std::uint16_t);
    std::vector<std::byte> copy(bytes);
    std::memset(copy.data(), 0, bytes);
    double best = 1e30, bestCopy = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(chart::WholePlaneMean(plane, {}));
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), Plane().data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        bestCopy = std::min(bestCopy, Seconds(copyStart));
    }
    state.counters["trace_bandwidth_vs_memcpy"] =
        (double(bytes) / best) / (2.0 * double(bytes) / bestCopy);
}

// Ten ellipses in two rows of five, 360 x 900 each: 61% of the plane.
std::vector<HRGN> Regions() {
    std::vector<HRGN> out;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col) {
            const int left = 20 + col * 405;
            const int top = 60 + row * 1000;
            out.push_back(CreateEllipticRgn(left, top, left + 360, top + 900));
        }
    return out;
}

void BM_RegionTraces(benchmark::State& state) {
    const chart::PlaneSample plane = Sample();
    const std::vector<HRGN> regions = Regions();
    const platform::ScanRegion rect = chart::PlaneRectangle(kSide, kSide);
    // The masks for the reference, one byte per pixel.
    std::vector<std::uint8_t> masks(regions.size() * kSide * kSide, 0);
    std::int64_t covered = 0;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        const auto pixels = platform::RegionOf(regions[r]);
        for (const auto& band : pixels->bands())
            for (std::int32_t y = band.top; y < band.bottom; ++y)
                for (const auto& span : band.spans) {
                    std::memset(&masks[(r * kSide + std::size_t(y)) * kSide + std::size_t(span.x0)],
                                1, std::size_t(span.x1 - span.x0));
                    covered += span.x1 - span.x0;
                }
    }
    const bench_support::ReferenceDataFile planeFile(Plane().data(), Plane().size() * 2);
    const bench_support::ReferenceDataFile maskFile(masks.data(), masks.size());
    const double numpy =
        bench_support::PythonTiming(R"PY(
import sys, timeit
import numpy as np
n = 2048
plane = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(n, n)
masks = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(-1, n, n).astype(bool)
run = lambda: [plane[m].mean() for m in masks]
print("numpy_traces", min(timeit.repeat(run, number=1, repeat=10)))
)PY",
                                    "numpy_traces", {planeFile.path(), maskFile.path()});
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (HRGN region : regions) {
            const platform::ScanRegion mask =
                platform::ScanRegion::Combine(*platform::RegionOf(region), rect, RGN_AND);
            sum += chart::RegionMean(plane, mask, {});
        }
        benchmark::DoNotOptimize(sum);
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    state.counters["coverage"] = double(covered) / (double(kSide) * kSide);
    if (numpy > 0)
        state.counters["traces_speed_vs_numpy"] = numpy / best;
    for (HRGN region : regions)
        platform::DeleteRegion(region);
}

// Seconds per time point added to 50 series held at n points: each point
// goes in, the history clips one out, the axes are rescaled and the legend
// refreshed, as the chart does per time point.
double TimePointSeconds(int n) {
    chart::SeriesStore store;
    double x = 0;
    const auto addTimePoint = [&] {
        for (int s = 0; s < 50; ++s)
            store.addPoint(s, "Cell:1", 0xFF, s < 25 ? chart::Axis::Left : chart::Axis::Right,
                           {x, std::sin(x * 0.01 + s) * 100 + x * 0.001});
        store.clipHistory(n);
        const chart::AxisRange left = store.autoRange(chart::Axis::Left);
        store.redrawEvents(left, 0xFF0000, false, true);
        benchmark::DoNotOptimize(store.autoRange(chart::Axis::Right));
        store.refreshLegend();
        x += 1;
    };
    for (int i = 0; i <= n; ++i)
        addTimePoint();
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i)
            addTimePoint();
        best = std::min(best, Seconds(start) / 2000);
    }
    return best;
}

void BM_HistoryTimePoint(benchmark::State& state) {
    double longSeries = 0, shortSeries = 0;
    for (auto _ : state) {
        longSeries = TimePointSeconds(65535);
        shortSeries = TimePointSeconds(1000);
        state.SetIterationTime(longSeries);
    }
    state.counters["us_per_point_65535"] = longSeries * 1e6;
    state.counters["us_per_point_1000"] = shortSeries * 1e6;
    state.counters["history_short_over_long"] = shortSeries / longSeries;
}

} // namespace chartbench

BENCHMARK(chartbench::BM_WholeImageTrace)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(chartbench::BM_RegionTraces)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(chartbench::BM_HistoryTimePoint)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);
