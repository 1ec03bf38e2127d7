// The hot paths of live frames on a 2048 x 2048 16-bit plane, each against
// a reference timed in the same run (the best single call over about a
// second on both sides, single-threaded unless the counter says otherwise):
//   live frame at the default density (131072 samples) against numpy's
//   replica (strided slice, >> 4, bincount): counter speed_vs_numpy, target
//   at least 2;
//   every pixel against numpy.bincount(plane >> 4) (target at least 8) and
//   cv2.calcHist with 4096 bins (target at least 3); OpenCV at its default
//   thread count is reported as default_threads_vs_opencv (no target);
//   the plane's extremes against numpy's min() plus max(): counter
//   speed_vs_numpy, target at least 1 / 1.5.
#include "histogram_container.h"
#include "histogram_sampling.h"
#include "min_max.h"

#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;

const std::vector<uint16_t>& Plane() {
    static const std::vector<uint16_t> plane = [] {
        std::mt19937 rng(11);
        std::normal_distribution<double> body(20000, 6000);
        std::vector<uint16_t> p(size_t(kSide) * kSide);
        for (auto& v : p)
            v = uint16_t(std::clamp(body(rng), 0.0, 65535.0));
        return p;
    }();
    return plane;
}

tonescale::SamplingSetup Setup(int64_t density) {
    tonescale::SamplingSetup s;
    s.density = density;
    s.random = []() { return 12345; };
    return s;
}

// Seconds of the references by name; empty when python, numpy or OpenCV
// cannot be run.
const std::map<std::string, double>& References() {
    static const std::map<std::string, double> times = [] {
        const bench_support::ReferenceDataFile file(Plane().data(), Plane().size() * 2);
        const tonescale::SampleGrid g = tonescale::MakeSampleGrid(kSide, kSide, 0, Setup(131072));
        const std::string script =
            std::string(bench_support::kPythonBest) +
            "import sys, numpy as np\n"
            "p = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(" +
            std::to_string(kSide) + ", " + std::to_string(kSide) +
            ")\n"
            "live = lambda: np.bincount((p[" +
            std::to_string(g.originY) + ":" + std::to_string(g.bottom) + ":" +
            std::to_string(g.stepY) + ", " + std::to_string(g.originX) + ":" +
            std::to_string(g.right) + ":" + std::to_string(g.stepX) +
            "] >> 4).ravel(), minlength=4096)\n"
            "print('numpy_live', best(live))\n"
            "print('numpy_all', best(lambda: np.bincount((p >> 4).ravel(), minlength=4096)))\n"
            "print('numpy_minmax', best(lambda: (p.min(), p.max())))\n"
            "import cv2\n"
            "calc = lambda: cv2.calcHist([p], [0], None, [4096], [0, 65536])\n"
            "print('opencv_default', best(calc))\n"
            "cv2.setNumThreads(1)\n"
            "print('opencv_single', best(calc))\n";
        return bench_support::PythonTimings(script, {file.path()});
    }();
    return times;
}

double Reference(const char* name) {
    auto it = References().find(name);
    return it == References().end() ? -1 : it->second;
}

template <class F> double Best(benchmark::State& state, F&& once) {
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        once();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Ratio(benchmark::State& state, const char* counter, const char* reference, double ours) {
    const double ref = Reference(reference);
    if (ref > 0)
        state.counters[counter] = ref / ours;
}

void BM_LiveFrameDefaultDensity(benchmark::State& state) {
    std::vector<uint32_t> histogram(tonescale::kBins);
    const double ours = Best(state, [&]() {
        auto r = tonescale::SamplePlane(MM_16_BIT_GREY, {}, Plane().data(), kSide, kSide, 0,
                                        histogram.data(), 0, 1, Setup(131072));
        benchmark::DoNotOptimize(r);
    });
    state.counters["ours_ms"] = ours * 1e3;
    Ratio(state, "speed_vs_numpy", "numpy_live", ours);
}
BENCHMARK(BM_LiveFrameDefaultDensity)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EveryPixel(benchmark::State& state) {
    std::vector<uint32_t> histogram(tonescale::kBins);
    const double ours = Best(state, [&]() {
        auto r = tonescale::SamplePlane(MM_16_BIT_GREY, {}, Plane().data(), kSide, kSide, 0,
                                        histogram.data(), 0, 1, Setup(-1));
        benchmark::DoNotOptimize(r);
    });
    state.counters["ours_ms"] = ours * 1e3;
    Ratio(state, "speed_vs_numpy", "numpy_all", ours);
    Ratio(state, "speed_vs_opencv", "opencv_single", ours);
    Ratio(state, "default_threads_vs_opencv", "opencv_default", ours);
}
BENCHMARK(BM_EveryPixel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PlaneExtremes(benchmark::State& state) {
    const double ours = Best(state, [&]() {
        uint16_t lo = 0, hi = 0;
        tonescale::MinMaxOf<uint16_t>(Plane().data(), Plane().size(), &lo, &hi);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    });
    state.counters["ours_ms"] = ours * 1e3;
    Ratio(state, "speed_vs_numpy", "numpy_minmax", ours);
}
BENCHMARK(BM_PlaneExtremes)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
