// The ray caster on a 256^3 16-bit volume, against numpy, scipy and VTK
// timed in the same run:
//  - BM_RayCastAxisAlignedMip: parallel, unrotated, 256 x 256 on the row
//    pool: the work of np.max(vol, axis=0) (speed_vs_numpy, numpy's time
//    over ours, target >= 1);
//  - BM_RayCastObliqueMip: perspective, rx 0.5, ry 0.7, 512 x 512 on one
//    thread, against scipy.ndimage.affine_transform (order 0) of the volume
//    by the same rotation followed by np.max along the view axis
//    (speed_vs_scipy, target >= 8). Each frame begins, as the viewer's do,
//    by copying the planes into the bricks its rays read: the copy is part
//    of the frame's time;
//  - the other methods on the oblique view, with their time over the MIP's
//    (time_vs_mip, target <= 1.5);
//  - BM_RayCastZoomedMip: the 3-D viewer's frame of the volume unrotated,
//    parallel, filling a 512 x 512 window (each voxel about two pixels
//    across), on the threads the viewer uses (all the row pool's), against
//    VTK's CPU ray caster (vtkFixedPointVolumeRayCastMapper, maximum
//    intensity, nearest voxel, one sample a voxel, one ray a pixel) rendering
//    the same volume into an off-screen 512 x 512 window with as many
//    threads (time_vs_vtk, our time over VTK's, target <= 1); both sides on
//    one thread beside it (time_vs_vtk_one_thread, no target).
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
constexpr int kZoomedSide = 512;
constexpr int kZoomedFrames = 10;
// VTK takes about a third of a second a frame on one thread.
constexpr int kVtkFrames = 3;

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

enum class View { kAxisAligned, kOblique, kZoomed };

void SetUp(volrender::Viewer3D& v, int method, View view, unsigned threads) {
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
    if (view == View::kOblique) {
        v.settings.perspective = 1;
        v.settings.translationZ = -5.0f;
        v.settings.rotationX = 0.5f;
        v.settings.rotationY = 0.7f;
        v.settings.outputWidth = v.settings.outputHeight = 512;
    } else {
        // At -4 the parallel view's scale is 1: the volume fills the window.
        v.settings.perspective = 0;
        v.settings.translationZ = -4.0f;
        v.settings.outputWidth = v.settings.outputHeight =
            view == View::kZoomed ? kZoomedSide : kSide;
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
    SetUp(v, volrender::kMaximumIntensity, View::kAxisAligned, rowbands::AllBandThreads());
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
    SetUp(v, volrender::kMaximumIntensity, View::kOblique, 1);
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
    SetUp(v, method, View::kOblique, 1);
    for (auto _ : state)
        RenderFrame(v);
    volrender::Viewer3D mip;
    SetUp(mip, volrender::kMaximumIntensity, View::kOblique, 1);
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

// VTK's CPU ray caster on the same volume, on `threads` threads and on
// one: "vtk_ms_<threads>" and "vtk_ms_1". VTK draws into an X window even
// off screen: the script runs itself again on a virtual display of its own.
const std::map<std::string, double>& VtkReferences(unsigned threads) {
    static const std::map<std::string, double> timings = [threads] {
        const Volume& volume = TheVolume();
        bench_support::ReferenceDataFile data(volume.voxels.data(), volume.voxels.size() * 2);
        const std::string script = R"(
import os, sys, time
if os.environ.get("VTK_REFERENCE_DISPLAY") != "1":
    os.environ["VTK_REFERENCE_DISPLAY"] = "1"
    os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)
import numpy as np
import vtk
from vtk.util import numpy_support
path, n, side, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
vol = np.fromfile(path, dtype=np.uint16)
image = vtk.vtkImageData()
image.SetDimensions(n, n, n)
image.GetPointData().SetScalars(
    numpy_support.numpy_to_vtk(vol, deep=False, array_type=vtk.VTK_UNSIGNED_SHORT))
mapper = vtk.vtkFixedPointVolumeRayCastMapper()
mapper.SetInputData(image)
mapper.SetBlendModeToMaximumIntensity()
mapper.AutoAdjustSampleDistancesOff()
mapper.SetImageSampleDistance(1.0)
mapper.SetSampleDistance(1.0)
prop = vtk.vtkVolumeProperty()
prop.SetInterpolationTypeToNearest()
colour = vtk.vtkColorTransferFunction()
colour.AddRGBPoint(0, 0, 0, 0)
colour.AddRGBPoint(65535, 1, 1, 1)
opacity = vtk.vtkPiecewiseFunction()
opacity.AddPoint(0, 0)
opacity.AddPoint(65535, 1)
prop.SetColor(colour)
prop.SetScalarOpacity(opacity)
volume = vtk.vtkVolume()
volume.SetMapper(mapper)
volume.SetProperty(prop)
renderer = vtk.vtkRenderer()
renderer.AddVolume(volume)
window = vtk.vtkRenderWindow()
window.SetOffScreenRendering(1)
window.SetSize(side, side)
window.AddRenderer(renderer)
camera = renderer.GetActiveCamera()
camera.ParallelProjectionOn()
c = (n - 1) / 2
camera.SetFocalPoint(c, c, c)
camera.SetPosition(c, c, c + 4 * n)
camera.SetViewUp(0, 1, 0)
camera.SetParallelScale(c)  # the volume fills the window
renderer.ResetCameraClippingRange()
for threads in sorted({int(t) for t in sys.argv[5:]}):
    mapper.SetNumberOfThreads(threads)
    window.Render()
    best = 1e9
    for _ in range(frames):
        t = time.perf_counter()
        window.Render()
        best = min(best, time.perf_counter() - t)
    print("vtk_ms_%d" % threads, best * 1e3)
)";
        return bench_support::PythonTimings(
            script,
            {data.path(), std::to_string(kSide), std::to_string(kZoomedSide),
             std::to_string(kVtkFrames), std::to_string(threads), "1"},
            false);
    }();
    return timings;
}

void BM_RayCastZoomedMip(benchmark::State& state) {
    const unsigned threads = rowbands::AllBandThreads();
    volrender::Viewer3D v;
    SetUp(v, volrender::kMaximumIntensity, View::kZoomed, threads);
    volrender::Viewer3D one;
    SetUp(one, volrender::kMaximumIntensity, View::kZoomed, 1);
    for (auto _ : state)
        RenderFrame(v);
    const double ours = SecondsPerFrame(v, kZoomedFrames) * 1e3;
    const double oursOne = SecondsPerFrame(one, kZoomedFrames) * 1e3;
    state.counters["ours_ms"] = ours;
    state.counters["ours_ms_one_thread"] = oursOne;
    state.counters["threads"] = double(threads);
    const auto& refs = VtkReferences(threads);
    if (auto it = refs.find("vtk_ms_" + std::to_string(threads)); it != refs.end()) {
        state.counters["vtk_ms"] = it->second;
        state.counters["vtk_threads"] = double(threads);
        state.counters["time_vs_vtk"] = ours / it->second;
    }
    if (auto it = refs.find("vtk_ms_1"); it != refs.end()) {
        state.counters["vtk_ms_one_thread"] = it->second;
        state.counters["time_vs_vtk_one_thread"] = oursOne / it->second;
    }
}
BENCHMARK(BM_RayCastZoomedMip)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
