// The orthogonal viewer on a 512 x 512 x 128 16-bit volume, against numpy
// timed in the same run (each counter is numpy's time over ours):
//  - BM_OrthoProjections: the three panes' maximum and minimum, against the
//    six reductions np.max / np.min over the three axes (speed_vs_numpy,
//    target >= 1);
//  - BM_UpdateSliceViews: the three slices shaded at zoom 1 with the pump
//    checked as in the viewer, against lut[map[v]] over the same pixels
//    (speed_vs_numpy, target >= 0.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "best_time.h"
#include "ortho/ortho_viewer.h"
#include "python_timings.h"

namespace ortho_bench {

// The Python script in OrthoReferences repeats these sizes as literals, in reshape(128, 512, 512)
// and in its slice indices 64 and 256, so both sides must change together.
constexpr int kWidth = 512, kHeight = 512, kDepth = 128;
constexpr int kFrames = 5;

// Built on the first call and kept until the program ends, because every viewer set up here holds
// bare pointers into it.
const std::vector<std::uint16_t>& OrthoVolume() {
    static const std::vector<std::uint16_t> voxels = [] {
        std::vector<std::uint16_t> v(std::size_t(kWidth) * kHeight * kDepth);
        std::mt19937 random(5);
        // The fixed seed gives the same voxels on each run; the cast keeps the low 16 bits of each
        // 32-bit draw.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = std::uint16_t(random());
        return v;
    }();
    return voxels;
}

// Expects a fresh viewer: the slice pointers are appended, so a second call on the same one would
// leave 256 of them for a depth of 128.
void SetUpOrtho(volrender::OrthoViewer& v) {
    const auto& voxels = OrthoVolume();
    volrender::VolumeSource& vs = v.vs;
    vs.image = 1;
    vs.width = kWidth;
    vs.height = kHeight;
    vs.depth = kDepth;
    vs.channels = 1;
    vs.components = 1;
    vs.pixelType = MM_16_BIT_GREY;
    vs.loaded = true;
    vs.windowLow = 0;
    vs.windowHigh = 65535;
    // A plane is 512 * 512 = 262144 voxels, so slice z = 2 starts at voxel 524288. The size_t
    // casts keep the products out of int arithmetic.
    const std::size_t plane = std::size_t(kWidth) * kHeight;
    for (int z = 0; z < kDepth; ++z)
        vs.slices.push_back(voxels.data() + plane * std::size_t(z));
    volrender::SizeOrthoGeometry(v.geo, kWidth, kHeight, kDepth, 1.0);
    volrender::UpdatePaneGeometry(v.geo, volrender::kWholeSection);
    v.windowLow = 0;
    v.windowHigh = 65535;
    v.bitmap = volrender::CreateDib24(kWidth + kDepth, kHeight + kDepth);
}

// The script runs once, at the first request, and both benchmarks read their reference from the
// same cached map.
const std::map<std::string, double>& OrthoReferences() {
    static const std::map<std::string, double> timings = [] {
        const auto& voxels = OrthoVolume();
        // Two bytes a voxel make a 64 MiB file. It is a local of this lambda, so it outlives the
        // script that reads it.
        bench_support::ReferenceDataFile data(voxels.data(), voxels.size() * 2);
        const std::string script = R"(
import sys, time
import numpy as np
vol = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(128, 512, 512)
frames = int(sys.argv[2])
best = 1e9
for _ in range(frames):
    t = time.perf_counter()
    for axis in (0, 1, 2):
        np.max(vol, axis=axis)
        np.min(vol, axis=axis)
    best = min(best, time.perf_counter() - t)
print("numpy_projections", best)
lut = (np.arange(256 * 3) % 251).astype(np.uint8).reshape(256, 3)
table = (np.arange(65536) >> 8).astype(np.uint8)
best = 1e9
for _ in range(frames):
    t = time.perf_counter()
    lut[table[vol[64]]]
    lut[table[vol[:, :, 256]]]
    lut[table[vol[:, 256, :]]]
    best = min(best, time.perf_counter() - t)
print("numpy_slices", best)
)";
        return bench_support::PythonTimings(script, {data.path(), std::to_string(kFrames)});
    }();
    return timings;
}

// Takes `ours` in seconds. With numpy at 0.2 s and ours at 0.05 s, speed_vs_numpy is 4. If the
// reference is not in the map, only ours_ms is reported.
void Counters(benchmark::State& state, double ours, const char* reference) {
    state.counters["ours_ms"] = ours * 1e3;
    const auto& refs = OrthoReferences();
    if (auto it = refs.find(reference); it != refs.end()) {
        state.counters["numpy_ms"] = it->second * 1e3;
        state.counters["speed_vs_numpy"] = it->second / ours;
    }
}

void Project(volrender::OrthoViewer& v) {
    for (auto pane : {volrender::kPaneXY, volrender::kPaneZY, volrender::kPaneXZ})
        volrender::GenerateProjection(v, pane);
    benchmark::DoNotOptimize(v.maxima[0].values.data());
}

void BM_OrthoProjections(benchmark::State& state) {
    volrender::OrthoViewer v;
    SetUpOrtho(v);
    for (auto _ : state)
        Project(v);
    // The ratio uses a separate best of kFrames runs, not the benchmark loop's own time, so that
    // both sides are measured by the same statistic.
    Counters(state, volrender_bench::BestSeconds(kFrames, [&] { Project(v); }),
             "numpy_projections");
}
BENCHMARK(BM_OrthoProjections)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateSliceViews(benchmark::State& state) {
    volrender::OrthoViewer v;
    SetUpOrtho(v);
    int pumps = 0;
    v.pump = [&] { ++pumps; };
    // Column 256, row 256 and plane 64 are the slices the script shades as vol[:, :, 256], vol[:,
    // 256, :] and vol[64].
    const auto update = [&] {
        volrender::UpdateSliceViews(v, 256, 256, 64);
        benchmark::DoNotOptimize(v.bitmap.bits.data());
    };
    for (auto _ : state)
        update();
    Counters(state, volrender_bench::BestSeconds(kFrames, update), "numpy_slices");
    // 512 * 640 + 128 * 512 = 393216: one 512 x 512 pane and two of 512 x 128, without the unused
    // corner of the bitmap.
    state.counters["pixels"] = double(kHeight * (kWidth + kDepth) + kDepth * kWidth);
}
BENCHMARK(BM_UpdateSliceViews)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ortho_bench
