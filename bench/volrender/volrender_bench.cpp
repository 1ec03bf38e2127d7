// The ray caster on a 256^3 16-bit volume, against numpy and scipy timed in
// the same run (each counter is their time over ours):
//  - BM_RayCastAxisAlignedMip: parallel, unrotated, 256 x 256 on the row
//    pool: the work of np.max(vol, axis=0) (speed_vs_numpy, target >= 1);
//  - BM_RayCastObliqueMip: perspective, rx 0.5, ry 0.7, 512 x 512 on one
//    thread, against scipy.ndimage.affine_transform (order 0) of the volume
//    by the same rotation followed by np.max along the view axis
//    (speed_vs_scipy, target >= 8). Each frame begins, as the viewer's do,
//    by copying the planes into the bricks its rays read: the copy is part
//    of the frame's time;
//  - the other methods on the oblique view, with their time over the MIP's
//    (time_vs_mip, target <= 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "best_time.h"
#include "python_timings.h"
#include "rowbands/row_bands.h"
#include "viewer3d/viewer3d.h"

namespace {

constexpr int kSide = 256;
// Frames each side is timed over, the best of them kept on both sides: the
// statistic least disturbed by the machine's other work.
constexpr int kAxisFrames = 20;
constexpr int kObliqueFrames = 3;

struct Volume {
    std::vector<std::uint16_t> voxels;
    std::vector<std::uint8_t> map;
    Volume() : voxels(std::size_t(kSide) * kSide * kSide), map(65536) {
        // Smooth structure with noise, as a stained specimen looks.
        std::mt19937 random(17);
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const int dx = x - 128, dy = y - 100, dz = z - 140;
                    const int blob = 60000 - 3 * (dx * dx + dy * dy + dz * dz);
                    const int value = std::max(blob, 0) + int(random() % 4096);
                    voxels[(std::size_t(z) * kSide + y) * kSide + x] =
                        std::uint16_t(std::min(value, 65535));
                }
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = std::uint8_t(i >> 8);
    }
};

const Volume& TheVolume() {
    static const Volume volume;
    return volume;
}

void SetUp(volrender::Viewer3D& v, int method, bool oblique, unsigned threads) {
    const Volume& volume = TheVolume();
    volrender::VolumeSource& vs = v.vs;
    vs.image = 1;
    vs.width = vs.height = vs.depth = kSide;
    vs.channels = 1;
    vs.components = 1;
    vs.pixelType = MM_16_BIT_GREY;
    vs.loaded = true;
    vs.rangeTop = 65535;
    vs.windowLow = 0;
    vs.windowHigh = 65535;
    vs.method = method;
    vs.extentX = vs.extentY = vs.extentZ = 1.0f;
    vs.sectionX1 = vs.sectionY1 = vs.sectionZ1 = kSide - 1;
    const std::size_t plane = std::size_t(kSide) * kSide;
    for (int z = 0; z < kSide; ++z)
        vs.slices.push_back(volume.voxels.data() + plane * z);
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    vs.channelDisplay[0] = display::Channel(MM_16_BIT_GREY, volume.map.data(), volume.map.size(),
                                            grey, true, pixel::kSpanFloatRule);
    if (oblique) {
        v.settings.perspective = 1;
        v.settings.translationZ = -5.0f;
        v.settings.rotationX = 0.5f;
        v.settings.rotationY = 0.7f;
        v.settings.outputWidth = v.settings.outputHeight = 512;
    } else {
        v.settings.perspective = 0;
        v.settings.translationZ = -4.0f;
        v.settings.outputWidth = v.settings.outputHeight = kSide;
    }
    v.renderThreads = threads;
    volrender::ComputeCamera(v);
    volrender::AllocateResult(v);
}

void RenderFrame(volrender::Viewer3D& v) {
    v.currentRow = 0;
    while (volrender::RenderRows(v) == 0) {
    }
    benchmark::DoNotOptimize(v.renderBitmap.bits.data());
}

// The best time of `frames` frames.
double SecondsPerFrame(volrender::Viewer3D& v, int frames) {
    return volrender_bench::BestSeconds(frames, [&] { RenderFrame(v); });
}

const std::map<std::string, double>& References() {
    static const std::map<std::string, double> timings = [] {
        const Volume& volume = TheVolume();
        bench_support::ReferenceDataFile data(volume.voxels.data(), volume.voxels.size() * 2);
        const std::string script = R"(
import sys, time, math
import numpy as np
import scipy.ndimage as ndi
n = 256
vol = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(n, n, n)
axis_frames, oblique_frames = int(sys.argv[2]), int(sys.argv[3])
best = 1e9
for _ in range(axis_frames):
    t = time.perf_counter()
    np.max(vol, axis=0)
    best = min(best, time.perf_counter() - t)
print("numpy_max", best)
# The view's rotation (about y by 0.7, then about x by 0.5) as a resampling
# of the volume about its centre, nearest voxel, then the maximum along the
# view axis.
rx, ry = 0.5, 0.7
Ry = np.array([[math.cos(ry), 0, -math.sin(ry)], [0, 1, 0], [math.sin(ry), 0, math.cos(ry)]])
Rx = np.array([[1, 0, 0], [0, math.cos(rx), math.sin(rx)], [0, -math.sin(rx), math.cos(rx)]])
R = (Ry @ Rx).T
c = np.full(3, (n - 1) / 2)
best = 1e9
for _ in range(oblique_frames):
    t = time.perf_counter()
    turned = ndi.affine_transform(vol, R, offset=c - R @ c, order=0)
    np.max(turned, axis=0)
    best = min(best, time.perf_counter() - t)
print("scipy_affine_max", best)
)";
        return bench_support::PythonTimings(
            script, {data.path(), std::to_string(kAxisFrames), std::to_string(kObliqueFrames)});
    }();
    return timings;
}

void BM_RayCastAxisAlignedMip(benchmark::State& state) {
    volrender::Viewer3D v;
    SetUp(v, volrender::kMaximumIntensity, false, rowbands::AllBandThreads());
    for (auto _ : state)
        RenderFrame(v);
    const double ours = SecondsPerFrame(v, kAxisFrames);
    const auto& refs = References();
    state.counters["ours_ms"] = ours * 1e3;
    if (auto it = refs.find("numpy_max"); it != refs.end()) {
        state.counters["numpy_ms"] = it->second * 1e3;
        state.counters["speed_vs_numpy"] = it->second / ours;
    }
    state.counters["threads"] = double(rowbands::AllBandThreads());
}
BENCHMARK(BM_RayCastAxisAlignedMip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RayCastObliqueMip(benchmark::State& state) {
    volrender::Viewer3D v;
    SetUp(v, volrender::kMaximumIntensity, true, 1);
    for (auto _ : state)
        RenderFrame(v);
    const double ours = SecondsPerFrame(v, kObliqueFrames);
    const auto& refs = References();
    state.counters["ours_ms"] = ours * 1e3;
    if (auto it = refs.find("scipy_affine_max"); it != refs.end()) {
        state.counters["scipy_ms"] = it->second * 1e3;
        state.counters["speed_vs_scipy"] = it->second / ours;
    }
}
BENCHMARK(BM_RayCastObliqueMip)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another method on the oblique view, single-threaded, with its time over
// the MIP's measured beside it.
void BM_RayCastObliqueMethod(benchmark::State& state) {
    const int method = int(state.range(0));
    volrender::Viewer3D v;
    SetUp(v, method, true, 1);
    for (auto _ : state)
        RenderFrame(v);
    volrender::Viewer3D mip;
    SetUp(mip, volrender::kMaximumIntensity, true, 1);
    const double mipSeconds = SecondsPerFrame(mip, kObliqueFrames);
    state.counters["time_vs_mip"] = SecondsPerFrame(v, kObliqueFrames) / mipSeconds;
}
BENCHMARK(BM_RayCastObliqueMethod)
    ->ArgName("method")
    ->Arg(volrender::kMinimumIntensity)
    ->Arg(volrender::kOpacityBlending)
    ->Arg(volrender::kFirstIntersection)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
