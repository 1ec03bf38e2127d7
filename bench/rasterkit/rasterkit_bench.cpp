// Plane passes of the raster utilities over a 2048 x 2048 16-bit store
// image, each printed as a ratio to numpy timed in the same run
// (x_numpy = our best time / numpy's best). Targets:
//   IMAGEHISTOGRAM:  x_numpy <= 1/8 (numpy.bincount(plane // 257))
//   ANALYSEROI over the plane-sized ellipse: x_numpy <= 1/5 (numpy's masked
//                    mean and standard deviation)
//   CREATE24DIB:     x_numpy <= 1/4 (lut[map[plane]] with the rows flipped)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_store.h"
#include "imagestore/imagestore.h"
#include "platform/global_memory.h"
#include "python_timings.h"
#include "rasterkit/rasterkit.h"

namespace {

// The numpy script repeats this side as n = 2048; the ratios compare equal work only while the two
// agree.
constexpr std::uint32_t kSide = 2048;

// A private disk store with one 16-bit image, its channel map and LUT.
struct Store {
    bench_support::PrivateStore store{"rasterkit-bench", {.diskStore = true}};
    MM_IMAGE_HANDLE image = 0;

    // When the store is not ready the image stays 0, which Measure turns into a skipped benchmark.
    Store() {
        if (!store.ready())
            return;
        image = store.waitForLeaves([] { return MM_CreateImage(kSide, kSide, MM_16_BIT_GREY, 1); });
        // The fixed seed gives the same plane, map and LUT in every run. The draws share one
        // generator, so adding one earlier changes all the values after it.
        std::mt19937 random(3);
        std::vector<std::uint16_t> plane(std::size_t(kSide) * kSide);
        for (auto& v : plane)
            v = std::uint16_t(random());
        MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size() * 2));
        // A 16-bit sample can be any value from 0 to 65535, so the map needs 65536 entries for
        // each sample to have one.
        MM_SetChannelMap(image, MM_VECTOR{}, 65536);
        const MM_HANDLE h = MM_GetChannelMap(image, MM_VECTOR{});
        auto* map = static_cast<std::uint8_t*>(MM_Lock(h, 0));
        for (std::size_t i = 0; i < 65536; ++i)
            map[i] = std::uint8_t(random());
        // The map is filled through the locked pointer, so it must be complete before this unlock,
        // which reports it as written.
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
        MM_LUT lut{};
        for (auto& e : lut.Entry)
            e = RGBQUAD{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0};
        MM_SetLUT(image, lut.Entry);
    }
};

// Built at the first call and shared by the three benchmarks. Measure makes that call before its
// loop, which keeps the set-up out of the times.
Store& TheStore() {
    static Store store;
    return store;
}

// Python runs once, at the first call, and later benchmarks read the kept map. Measure asks for it
// after its own loop, so the two sides never compete for the processor.
const std::map<std::string, double>& NumpySeconds() {
    static const std::map<std::string, double> times = [] {
        // The numpy side draws its own random data of the same size and value range. Dividing by
        // 257 takes 65535 to 255, hence 256 bins. The ellipse mask is built row by row: at r = 512
        // the half width is int(sqrt(0.75) x 1024) = 886, so columns 138 to 1910 are set, while
        // row 0 has only column 1024.
        const std::string script = std::string(bench_support::kPythonBest) + R"PY(
import math
import numpy as np
n = 2048
rng = np.random.default_rng(1)
plane = rng.integers(0, 65536, (n, n), dtype=np.uint16)
m = rng.integers(0, 256, 65536, dtype=np.uint8)
lut = rng.integers(0, 256, (256, 3), dtype=np.uint8)
a = b = n // 2
mask = np.zeros((n, n), bool)
for r in range(n):
    s = int(math.sqrt(max(0.0, (1.0 - (r - b) ** 2 / (b * b)) * a * a)))
    mask[r, max(0, a - s):min(a + s, n - 1) + 1] = True
def roi():
    sel = plane[mask]
    return sel.mean(), sel.std()
print("histogram", best(lambda: np.bincount((plane // 257).ravel(), minlength=256)))
print("roi", best(roi))
print("create24", best(lambda: np.ascontiguousarray(lut[m[plane]][::-1])))
)PY";
        return bench_support::PythonTimings(script);
    }();
    return times;
}

// Runs one pass per iteration on the shared image. The reference is the name that the script
// prints in front of its time, so the two spellings must match.
template <class Pass> void Measure(benchmark::State& state, const char* reference, Pass&& pass) {
    if (TheStore().image == 0) {
        state.SkipWithError("no store");
        return;
    }
    // The best run against numpy's best, the statistic least disturbed by
    // other work on a shared machine.
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pass(TheStore().image);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    const auto& t = NumpySeconds();
    // Without a numpy time the counter is left out, and without a finished iteration best would
    // still be its start value of 1e30. Ours is on top, so smaller is better: 2 ms against 20 ms
    // gives 0.1.
    if (const auto it = t.find(reference); it != t.end() && state.iterations() > 0)
        state.counters["x_numpy"] = best / it->second;
}

void BM_ImageHistogram16(benchmark::State& state) {
    Measure(state, "histogram", [](MM_IMAGE_HANDLE image) {
        // Cleared afresh in every pass, so no counts carry over from one run to the next; the
        // clearing is timed but is tiny beside four million pixels.
        std::int32_t counts[256] = {};
        IMAGEHISTOGRAM(image, counts);
        benchmark::DoNotOptimize(counts);
    });
}

void BM_AnalyseRoiPlaneEllipse16(benchmark::State& state) {
    Measure(state, "roi", [](MM_IMAGE_HANDLE image) {
        std::int32_t mean[3], count;
        double deviation[3];
        float floatMean;
        // The box covers the whole plane, matching the mask of the script with its centre at 1024.
        // The call fills three means and three deviations, where numpy works out one of each.
        ANALYSEROI(image, 0, 0, kSide, kSide, &mean[0], &mean[1], &mean[2], &deviation[0],
                   &deviation[1], &deviation[2], &floatMean, &count);
        benchmark::DoNotOptimize(deviation);
    });
}

void BM_Create24Dib16(benchmark::State& state) {
    Measure(state, "create24", [](MM_IMAGE_HANDLE image) {
        const HGLOBAL dib = CREATE24DIB(image);
        benchmark::DoNotOptimize(dib);
        // Freed inside the pass, so our time includes making and releasing the DIB; the numpy line
        // also builds a new array in every run.
        GlobalFree(dib);
    });
}

BENCHMARK(BM_ImageHistogram16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseRoiPlaneEllipse16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create24Dib16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
