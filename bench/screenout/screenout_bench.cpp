// Plane-to-DIB conversion of 2048 x 2048 planes into a DIB that is reused,
// as a view that redraws does. Each benchmark prints its time as a ratio to
// a reference measured in the same run: memcpy of the source plane, and
// numpy's and OpenCV's look-ups (run through /usr/bin/python3). Targets:
//   16-bit: x_memcpy_1thread <= 6, x_memcpy_4threads <= 3 (the row pool);
//           x_numpy_1thread <= 1/3
//   8-bit:  x_memcpy_1thread <= 1.5
//   float:  x_numpy_1thread <= 1/8
//   24-bit: x_cv2_1thread <= 1 (cv2 on one thread too); x_cv2threaded_*
//           (cv2 at its default thread count) is reported without a target
// A counter's name ends with the conversion's threads ("_default": chosen
// by size); the reference is named before it.
#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/plane_rows.h"
#include "imagestore/images.h"
#include "pixel/pixel_types.h"

namespace {

constexpr std::uint32_t kSide = 2048;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The references of numpy and OpenCV, timed by Python itself (the best
// single call over about a second, as on our side).
const std::map<std::string, double>& PythonSeconds() {
    static const std::map<std::string, double> times = [] {
        // The float index of the numpy reference takes its span from the
        // pixel facts: the reference is the rule, not a copy of it.
        const std::string script = std::string(bench_support::kPythonBest) +
                                   "span = " + std::to_string(pixel::kFloatMapSpan) + R"PY(
import numpy as np
n = 2048
rng = np.random.default_rng(1)
p16 = rng.integers(0, 65536, (n, n), dtype=np.uint16)
t16 = rng.integers(0, 256, 65536, dtype=np.uint8)
pf = rng.uniform(-10, 110, (n, n)).astype(np.float32)
def clip_scale_take():
    k = np.clip((pf.astype(np.float64) - 0.0) * span / 100.0, 0, 65535).astype(np.uint16)
    return t16.take(k)
print("numpy16", best(lambda: t16[p16]))
print("numpyfloat", best(clip_scale_take))
import cv2
p24 = rng.integers(0, 256, (n, n, 3), dtype=np.uint8)
lut = rng.integers(0, 256, (1, 256, 3), dtype=np.uint8)
cv2.setNumThreads(1)
print("cv2_1thread", best(lambda: cv2.LUT(p24, lut)))
cv2.setNumThreads(-1)
print("cv2_default", best(lambda: cv2.LUT(p24, lut)))
)PY";
        return bench_support::PythonTimings(script);
    }();
    return times;
}

struct Fixture {
    std::vector<std::byte> plane;
    std::vector<std::byte> dib;
    std::vector<std::uint8_t> map;
    display::PlaneRowsJob job;

    Fixture(int type, std::size_t pixelBytes, int dibBytes, std::size_t mapSize)
        : plane(std::size_t(kSide) * kSide * pixelBytes),
          dib(std::size_t(kSide) * kSide * std::size_t(dibBytes)), map(mapSize) {
        std::mt19937 random(5);
        if (type == MM_32_BIT_FLOAT) {
            std::uniform_real_distribution<float> d(-10.0f, 110.0f);
            for (std::size_t i = 0; i < plane.size(); i += 4) {
                const float f = d(random);
                std::memcpy(&plane[i], &f, 4);
            }
        } else {
            for (auto& b : plane)
                b = std::byte(random());
        }
        for (auto& m : map)
            m = std::uint8_t(random());
        job.type = type;
        job.width = job.height = kSide;
        job.plane = plane.data();
        job.bits = dib.data();
        job.stride = std::size_t(kSide) * std::size_t(dibBytes);
        job.map = map.data();
        job.mapMin = 0.0;
        job.mapMax = 100.0;
    }
};

// Times ConvertPlaneRows by hand so that the ratios use the same clock and the
// same statistic as the references: the best run, which on a shared machine
// is the one least disturbed by other work.
// With `memcpyReference`, a memcpy of the source plane is timed after each
// conversion (outside the reported time), so that both bests come from the
// same stretch of the machine's load.
void Run(benchmark::State& state, int type, std::size_t pixelBytes, int dibBytes,
         std::size_t mapSize, unsigned threads,
         std::vector<std::pair<std::string, double>> references, bool memcpyReference = false) {
    Fixture f(type, pixelBytes, dibBytes, mapSize);
    std::vector<std::byte> copy(memcpyReference ? f.plane.size() : 0);
    // The DIB and the copy's target are reused, as a view's DIB is: their
    // pages are touched before the timing starts.
    display::ConvertPlaneRows(f.job, threads);
    std::memset(copy.data(), 0, copy.size());
    double best = 1e30, bestCopy = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        display::ConvertPlaneRows(f.job, threads);
        benchmark::ClobberMemory();
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
        if (memcpyReference) {
            const auto copyStart = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), f.plane.data(), copy.size());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
            bestCopy = std::min(bestCopy, Seconds(copyStart));
        }
    }
    if (memcpyReference)
        references.emplace_back("x_memcpy", bestCopy);
    // The counter's name states the threads of the conversion.
    char threadsTaken[32];
    if (threads == 0)
        std::snprintf(threadsTaken, sizeof threadsTaken, "_default");
    else
        std::snprintf(threadsTaken, sizeof threadsTaken, threads == 1 ? "_%uthread" : "_%uthreads",
                      threads);
    for (const auto& [name, seconds] : references)
        if (seconds > 0)
            state.counters[name + threadsTaken] = best / seconds;
}

double Py(const char* name) {
    const auto& t = PythonSeconds();
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;
}

void BM_Grey16_1thread(benchmark::State& state) {
    Run(state, MM_16_BIT_GREY, 2, 1, 65536, 1, {{"x_numpy", Py("numpy16")}}, true);
}
void BM_Grey16_4threads(benchmark::State& state) {
    Run(state, MM_16_BIT_GREY, 2, 1, 65536, 4, {{"x_numpy", Py("numpy16")}}, true);
}
void BM_Grey8_1thread(benchmark::State& state) {
    Run(state, MM_8_BIT_GREY, 1, 1, 256, 1, {}, true);
}
void BM_Float_1thread(benchmark::State& state) {
    Run(state, MM_32_BIT_FLOAT, 4, 1, 65536, 1, {{"x_numpy", Py("numpyfloat")}});
}
void BM_Colour24_1thread(benchmark::State& state) {
    Run(state, MM_24_BIT_COLOUR, 3, 3, 768, 1,
        {{"x_cv2", Py("cv2_1thread")}, {"x_cv2threaded", Py("cv2_default")}});
}
void BM_Colour24_default(benchmark::State& state) {
    Run(state, MM_24_BIT_COLOUR, 3, 3, 768, 0,
        {{"x_cv2", Py("cv2_1thread")}, {"x_cv2threaded", Py("cv2_default")}});
}

BENCHMARK(BM_Grey16_1thread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16_4threads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey8_1thread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Float_1thread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour24_1thread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour24_default)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
