// Measuring one 2048 x 2048 plane of about 20000 discs (the scan of the
// locked leaf with every object's measures) against OpenCV's
// connectedComponentsWithStats (connectivity 8) on the same particle mask,
// timed in the same run. Both sides single-threaded (cv2.setNumThreads(1),
// OMP_NUM_THREADS=1): the counter "speed_vs_opencv" is OpenCV's time over
// ours, target at least 1.0. "default_threads_vs_opencv" compares with
// OpenCV at its default thread count (no target). 16-bit and float planes
// are reported as plain timings.
#include "bench_store.h"
#include "plane_scan.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSize = 2048;
constexpr int kGrid = 142;

// The private store of this run (made in main).
bench_support::PrivateStore* g_store = nullptr;

// 142 x 142 discs of radius 2 to 5, one in each cell of a grid with its
// centre moved by up to one pixel, so that no two touch: 20164 particles.
// The particle pixels are 1..255, the background 0.
const std::vector<uint8_t>& DiscPlane() {
    static const std::vector<uint8_t> plane = [] {
        std::vector<uint8_t> p(std::size_t(kSize) * kSize, 0);
        std::mt19937 rng(2048);
        std::uniform_int_distribution<int> jitter(-1, 1);
        std::uniform_int_distribution<int> radius(2, 5);
        std::uniform_int_distribution<int> value(1, 255);
        const double step = double(kSize) / kGrid;
        for (int gy = 0; gy < kGrid; ++gy) {
            for (int gx = 0; gx < kGrid; ++gx) {
                const int cx = int((gx + 0.5) * step) + jitter(rng);
                const int cy = int((gy + 0.5) * step) + jitter(rng);
                const int r = radius(rng);
                for (int y = cy - r; y <= cy + r; ++y)
                    for (int x = cx - r; x <= cx + r; ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                            p[std::size_t(y) * kSize + std::size_t(x)] = uint8_t(value(rng));
            }
        }
        return p;
    }();
    return plane;
}

// OpenCV's best time on the scan's particle mask (columns 1 .. 2047, as the
// scan examines them), in seconds; negative when it cannot be run.
double OpenCvSeconds(bool singleThread) {
    const fs::path file = g_store->root() / "mask.u8";
    if (!fs::exists(file)) {
        std::vector<uint8_t> mask(DiscPlane().size());
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = (DiscPlane()[i] != 0 && i % kSize != 0) ? 1 : 0;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(mask.data()), std::streamsize(mask.size()));
    }
    return bench_support::PythonTiming(
        "import sys, timeit, numpy as np, cv2\n" +
            std::string(singleThread ? "cv2.setNumThreads(1)\n" : "") +
            "m = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(" + std::to_string(kSize) + ", " +
            std::to_string(kSize) +
            ")\n"
            "t = timeit.Timer(lambda: cv2.connectedComponentsWithStats(m, connectivity=8))\n"
            "print('opencv', min(t.repeat(9, 3)) / 3)\n",
        "opencv", {file.string()}, singleThread);
}

// A plane image holding the disc plane converted to the pixel type.
MM_IMAGE_HANDLE DiscImage(int32_t type) {
    const MM_VECTOR at{};
    MM_IMAGE_HANDLE image =
        g_store->waitForLeaves([type] { return MM_CreateImage(kSize, kSize, type, 1); });
    MM_SetXres(image, 1);
    MM_SetYres(image, 1);
    MM_SetGres(image, 1);
    const std::vector<uint8_t>& plane = DiscPlane();
    int32_t written = 0;
    if (type == MM_8_BIT_GREY) {
        written = MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size()));
    } else if (type == MM_16_BIT_GREY) {
        std::vector<uint16_t> wide(plane.begin(), plane.end());
        for (uint16_t& v : wide)
            v = uint16_t(v * 251);
        written = MM_WriteBufferToLeaf(image, at, wide.data(), uint32_t(wide.size() * 2));
    } else {
        std::vector<float> real(plane.begin(), plane.end());
        for (float& v : real)
            v *= 0.37f;
        written = MM_WriteBufferToLeaf(image, at, real.data(), uint32_t(real.size() * 4));
    }
    return written == 1 ? image : 0;
}

double ScanSeconds(benchmark::State& state, MM_IMAGE_HANDLE image, int32_t type,
                   std::size_t* objects) {
    const cellmetrics::ScanParameters parameters{0, {0, 0, 0, 0}, 0, 0};
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cellmetrics::TPSA scan(image, MM_VECTOR{}, type, parameters);
        benchmark::DoNotOptimize(scan.ended().data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        *objects = scan.ended().size();
    }
    return best;
}

void BM_Measure8BitAgainstOpenCv(benchmark::State& state) {
    MM_IMAGE_HANDLE image = DiscImage(MM_8_BIT_GREY);
    if (image == 0) {
        state.SkipWithError("no image");
        return;
    }
    const double single = OpenCvSeconds(true);
    const double defaults = OpenCvSeconds(false);
    std::size_t objects = 0;
    const double best = ScanSeconds(state, image, MM_8_BIT_GREY, &objects);
    state.counters["objects"] = double(objects);
    state.counters["ours_best_ms"] = best * 1e3;
    state.counters["opencv_1thread_ms"] = single * 1e3;
    state.counters["opencv_default_ms"] = defaults * 1e3;
    if (single > 0)
        state.counters["speed_vs_opencv"] = single / best;
    if (defaults > 0)
        state.counters["default_threads_vs_opencv"] = defaults / best;
    MM_DeleteImage(image);
}
BENCHMARK(BM_Measure8BitAgainstOpenCv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MeasureOtherTypes(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    MM_IMAGE_HANDLE image = DiscImage(type);
    if (image == 0) {
        state.SkipWithError("no image");
        return;
    }
    std::size_t objects = 0;
    const double best = ScanSeconds(state, image, type, &objects);
    state.counters["objects"] = double(objects);
    state.counters["ours_best_ms"] = best * 1e3;
    MM_DeleteImage(image);
}
BENCHMARK(BM_MeasureOtherTypes)
    ->Arg(MM_8_BIT_GREY)
    ->Arg(MM_16_BIT_GREY)
    ->Arg(MM_32_BIT_FLOAT)
    ->ArgName("type")
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("cellmetrics-bench");
    if (!store.ready())
        return 1;
    g_store = &store;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
