// Display-object bitmaps from a store image: four 16-bit channels of
// 2048 x 2048 composed into a reused 24-bit DIB, and one channel zoomed
// into a 1920 x 1080 bitmap. Ratios to numpy in the same run. Targets:
//   composition: x_numpy <= 1/20 (numpy: lut[map[plane]] summed, cut at 255,
//                into arrays made once as the DIB is reused; numpy's look-ups
//                run on one thread, ours at the export's default: the
//                row-band threads; x_numpy_1thread, ours on one thread, is
//                reported without a target)
//   scaled bitmap: x_numpy <= 1/10 (numpy: the same through index maps, on
//                one thread; ours at the export's default: the row-band
//                threads from a million pixels on)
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
#include "compose_rows.h"
#include "display_bitmaps.h"
#include "imagestore/imagestore.h"
#include "python_timings.h"
#include "rowbands/row_bands.h"

namespace {

constexpr std::uint32_t kSide = 2048;
constexpr std::uint32_t kChannels = 4;

// A private shared disk store with the 4-channel image.
struct Store {
    bench_support::PrivateStore store{"screenout-bench", {.diskStore = true, .shared = true}};
    MM_IMAGE_HANDLE image = 0;

    Store() {
        if (!store.ready())
            return;
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = kSide;
        sizes.Position[2] = kChannels;
        image = store.createND(sizes, MM_16_BIT_GREY);
        MM_SetChannelDim(image, 2);
        std::mt19937 random(3);
        std::vector<std::uint16_t> plane(std::size_t(kSide) * kSide);
        std::vector<std::uint8_t> map(65536);
        for (std::uint32_t c = 0; c < kChannels; ++c) {
            MM_VECTOR at{};
            at.Position[2] = c;
            for (auto& v : plane)
                v = std::uint16_t(random());
            MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size() * 2));
            for (auto& m : map)
                m = std::uint8_t(random());
            MM_SetChannelMap(image, at, 65536);
            const MM_HANDLE h = MM_GetChannelMap(image, at);
            std::memcpy(MM_Lock(h, 0), map.data(), map.size());
            MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
            MM_LUT lut{};
            for (auto& e : lut.Entry)
                e = RGBQUAD{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()),
                            0};
            MM_SetChannelLUT(image, at, lut.Entry);
        }
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

const std::map<std::string, double>& NumpySeconds() {
    static const std::map<std::string, double> times = [] {
        const std::string script = std::string(bench_support::kPythonBest) + R"PY(
import numpy as np
n, c = 2048, 4
rng = np.random.default_rng(1)
planes = rng.integers(0, 65536, (c, n, n), dtype=np.uint16)
maps = rng.integers(0, 256, (c, 65536), dtype=np.uint8)
luts = rng.integers(0, 256, (c, 256, 3), dtype=np.uint8)
# Composition into buffers made once, as ours composes into a reused DIB:
# fresh arrays per call would time the kernel's first touch of their pages,
# which swings with the machine's memory state.
total = np.empty((n, n, 3), dtype=np.uint16)
index = np.empty((n, n), dtype=np.uint8)
rgb = np.empty((n, n, 3), dtype=np.uint8)
composed = np.empty((n, n, 3), dtype=np.uint8)
def compose():
    total[...] = 0
    for i in range(c):
        np.take(maps[i], planes[i], out=index)
        np.take(luts[i], index, axis=0, out=rgb)
        np.add(total, rgb, out=total)
    np.minimum(total, 255, out=total)
    composed[...] = total
    return composed
W, H = 1920, 1080
xs = np.arange(W) - (W - n) // 2
ys = np.arange(H) - (H - n) // 2
def scaled():
    inside = ((ys >= 0) & (ys < n))[:, None] & ((xs >= 0) & (xs < n))[None, :]
    px = planes[0][np.clip(ys, 0, n - 1)][:, np.clip(xs, 0, n - 1)]
    out = luts[0][maps[0][px]]
    out[~inside] = 0
    return out
print("compose", best(compose, least=20))
print("scaled", best(scaled))
)PY";
        return bench_support::PythonTimings(script);
    }();
    return times;
}

screenout::CompositionSource Source(bool multi) {
    static const std::int32_t shown[screenout::kMaxChannels] = {1, 1, 1, 1};
    screenout::CompositionSource s;
    s.image = TheStore().image;
    s.type = MM_16_BIT_GREY;
    s.width = s.height = kSide;
    s.channelDim = 2;
    s.channelCount = kChannels;
    s.multi = multi;
    s.shown = shown;
    return s;
}

// The best run against numpy's best, the statistic least disturbed by other
// work on a shared machine.
// The counters' names end with `suffix`, naming our threads when they are
// not the default.
void Report(benchmark::State& state, double best, const char* reference,
            const std::string& suffix = "") {
    const auto& t = NumpySeconds();
    if (const auto it = t.find(reference); it != t.end() && state.iterations() > 0) {
        state.counters["x_numpy" + suffix] = best / it->second;
        state.counters["ours_ms" + suffix] = best * 1e3;
        state.counters["numpy_ms"] = it->second * 1e3;
    }
}

// Ours at `threads` (0: the export's default, the row-band threads for an
// image this size) against numpy, whose look-ups run on one thread.
void Compose4x16(benchmark::State& state, unsigned threads, const char* counter) {
    if (TheStore().image == 0) {
        state.SkipWithError("no store");
        return;
    }
    HGLOBAL dib = screenout::ComposeBitmap(Source(true), 0, threads);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        dib = screenout::ComposeBitmap(Source(true), dib, threads);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    GlobalFree(dib);
    Report(state, best, "compose", counter);
    state.counters["threads"] = threads != 0 ? threads : rowbands::AllBandThreads();
}

void BM_Compose4x16(benchmark::State& state) {
    Compose4x16(state, 0, "");
}

void BM_Compose4x16_1thread(benchmark::State& state) {
    Compose4x16(state, 1, "_1thread");
}

void BM_Scaled1920x1080(benchmark::State& state) {
    if (TheStore().image == 0) {
        state.SkipWithError("no store");
        return;
    }
    const RECT size{0, 0, 1920, 1080};
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const HGLOBAL dib = screenout::ScaledBitmap(Source(false), nullptr, 1, size);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        GlobalFree(dib);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    Report(state, best, "scaled");
    state.counters["threads"] = rowbands::AllBandThreads();
}

// The row kernel alone, one variant per argument (lowest level first), over
// the same 4 x 2048 x 2048 samples in memory: what the composition costs
// apart from its store and DIB.
void BM_ComposeRowKernel(benchmark::State& state) {
    const auto variants = screenout::ComposeRow16Variants();
    if (std::size_t(state.range(0)) >= variants.size()) {
        state.SkipWithError("not run by this processor");
        return;
    }
    const auto& variant = variants[std::size_t(state.range(0))];
    state.SetLabel(instruction_set::InstructionSetName(variant.level));
    std::mt19937 random(5);
    std::vector<std::uint16_t> planes(std::size_t(kSide) * kSide * kChannels);
    for (auto& v : planes)
        v = std::uint16_t(random());
    std::vector<std::uint8_t> maps(kChannels * 65536);
    for (auto& m : maps)
        m = std::uint8_t(random());
    std::vector<std::uint32_t> luts(kChannels * 256);
    for (auto& l : luts)
        l = std::uint32_t(random()) & 0xFFFFFF;
    std::vector<std::uint8_t> out(std::size_t(kSide) * 3);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::uint32_t y = 0; y < kSide; ++y) {
            screenout::ChannelRow16 rows[kChannels];
            for (std::uint32_t c = 0; c < kChannels; ++c)
                rows[c] = {planes.data() + (std::size_t(c) * kSide + y) * kSide,
                           maps.data() + c * 65536, luts.data() + c * 256};
            variant.kernel(rows, kChannels, kSide, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_Compose4x16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose4x16_1thread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scaled1920x1080)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComposeRowKernel)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
