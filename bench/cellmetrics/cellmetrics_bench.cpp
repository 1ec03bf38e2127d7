// Measuring one plane of well-apart discs through PSA_MeasureImagePlane
// (the scan of the locked leaf, every object's measures, the cells and the
// aggregates handed to the caller's lists; the lists are released after each
// round, outside the timing, and their release is timed on its own) against
// OpenCV's connectedComponentsWithStats (connectivity 8) on the same
// particle mask, timed in the same run. Planes of 1024, 2048 and 4096
// pixels square hold discs at the same density (about 20000 at 2048), so the
// cost per pixel ("ns_per_pixel") shows whether the work stays linear. Both
// sides single-threaded (cv2.setNumThreads(1), OMP_NUM_THREADS=1): the
// counter "speed_vs_opencv" is OpenCV's time over ours, target at least 1.0.
// "default_threads_vs_opencv" compares with OpenCV at its default thread
// count (no target). 16-bit and float planes are reported as plain timings.
//
// Whether the cost per pixel stays linear is judged apart: the 2048 and 4096
// planes measured in turns, round by round, the figure "ns_per_pixel_ratio"
// the median over the rounds of the 4096 plane's cost per pixel over the
// 2048 plane's. The machine's CPUs do not all run at one speed (some run up
// to a third slower while the host is busy) and the scheduler moves the
// process between them, so two sizes timed seconds apart can differ by that
// much with no change in the work; in turns, both sizes of a round run on
// the same CPU. "page_faults_per_call" counts the page faults of the timed
// calls, which fresh memory per call would show.
#include "bench_store.h"
#include "in_turns.h"
#include "python_timings.h"

#include "cellmetrics/cellmetrics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The disc grid of the 2048 plane: 142 x 142 cells of about 14.4 pixels.
constexpr double kCellPixels = 2048.0 / 142;

// The private store of this run (made in main).
bench_support::PrivateStore* g_store = nullptr;

// One disc of radius 2 to 5 in each cell of a grid, its centre moved by up
// to one pixel, so that no two touch. The particle pixels are 1..255, the
// background 0.
const std::vector<uint8_t>& DiscPlane(uint32_t size) {
    static std::map<uint32_t, std::vector<uint8_t>> planes;
    std::vector<uint8_t>& p = planes[size];
    if (!p.empty())
        return p;
    p.assign(std::size_t(size) * size, 0);
    const int grid = int(size / kCellPixels + 0.5);
    std::mt19937 rng(size);
    std::uniform_int_distribution<int> jitter(-1, 1);
    std::uniform_int_distribution<int> radius(2, 5);
    std::uniform_int_distribution<int> value(1, 255);
    const double step = double(size) / grid;
    for (int gy = 0; gy < grid; ++gy) {
        for (int gx = 0; gx < grid; ++gx) {
            const int cx = int((gx + 0.5) * step) + jitter(rng);
            const int cy = int((gy + 0.5) * step) + jitter(rng);
            const int r = radius(rng);
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        p[std::size_t(y) * size + std::size_t(x)] = uint8_t(value(rng));
        }
    }
    return p;
}

// OpenCV's best time on the scan's particle mask (columns 1 .. size - 1, as
// the scan examines them), in seconds; negative when it cannot be run.
double OpenCvSeconds(uint32_t size, bool singleThread) {
    const fs::path file = g_store->root() / ("mask" + std::to_string(size) + ".u8");
    if (!fs::exists(file)) {
        const std::vector<uint8_t>& plane = DiscPlane(size);
        std::vector<uint8_t> mask(plane.size());
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = (plane[i] != 0 && i % size != 0) ? 1 : 0;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(mask.data()), std::streamsize(mask.size()));
    }
    return bench_support::PythonTiming(
        std::string(bench_support::kPythonBest) + "import sys, numpy as np, cv2\n" +
            std::string(singleThread ? "cv2.setNumThreads(1)\n" : "") +
            "m = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(" + std::to_string(size) + ", " +
            std::to_string(size) +
            ")\n"
            "print('opencv', best(lambda: cv2.connectedComponentsWithStats(m, connectivity=8),"
            " seconds=2.0))\n",
        "opencv", {file.string()}, singleThread);
}

// A plane image holding the disc plane converted to the pixel type.
MM_IMAGE_HANDLE DiscImage(uint32_t size, int32_t type) {
    const MM_VECTOR at{};
    MM_IMAGE_HANDLE image =
        g_store->waitForLeaves([size, type] { return MM_CreateImage(size, size, type, 1); });
    MM_SetXres(image, 1);
    MM_SetYres(image, 1);
    MM_SetGres(image, 1);
    const std::vector<uint8_t>& plane = DiscPlane(size);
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

struct Measured {
    double best = 1e30;     // the export, seconds
    double bestFree = 1e30; // releasing its lists, seconds
    std::size_t cells = 0;
    bool failed = false;
};

// PSA_MeasureImagePlane into fresh lists, as a host calls it, round by round.
Measured MeasureRounds(benchmark::State& state, MM_IMAGE_HANDLE image) {
    Measured m;
    for (auto _ : state) {
        PSA_CELL cells{};
        PSA_AGGREGATE aggregates{};
        const auto start = std::chrono::steady_clock::now();
        const int32_t result =
            PSA_MeasureImagePlane(image, MM_VECTOR{}, &cells, &aggregates, 0, 0, {0, 0, 0, 0}, 0);
        const auto measured = std::chrono::steady_clock::now();
        state.PauseTiming();
        m.cells = 0;
        for (const PSA_CELL* c = cells.CellNext; c != nullptr; c = c->CellNext)
            ++m.cells;
        state.ResumeTiming();
        const auto freeing = std::chrono::steady_clock::now();
        PSA_FreeCellMeasures(&cells);
        PSA_FreeAggregates(&aggregates);
        const auto freed = std::chrono::steady_clock::now();
        m.failed = m.failed || result != 0;
        m.best = std::min(m.best, std::chrono::duration<double>(measured - start).count());
        m.bestFree = std::min(m.bestFree, std::chrono::duration<double>(freed - freeing).count());
    }
    return m;
}

void Report(benchmark::State& state, const Measured& m, uint32_t size) {
    state.counters["cells"] = double(m.cells);
    state.counters["ours_best_ms"] = m.best * 1e3;
    state.counters["free_best_ms"] = m.bestFree * 1e3;
    state.counters["ns_per_pixel"] = m.best * 1e9 / (double(size) * size);
}

void BM_Measure8BitAgainstOpenCv(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    MM_IMAGE_HANDLE image = DiscImage(size, MM_8_BIT_GREY);
    if (image == 0) {
        state.SkipWithError("no image");
        return;
    }
    const double single = OpenCvSeconds(size, true);
    const double defaults = OpenCvSeconds(size, false);
    const Measured m = MeasureRounds(state, image);
    MM_DeleteImage(image);
    if (m.failed) {
        state.SkipWithError("measuring failed");
        return;
    }
    Report(state, m, size);
    state.counters["opencv_1thread_ms"] = single * 1e3;
    state.counters["opencv_default_ms"] = defaults * 1e3;
    if (single > 0)
        state.counters["speed_vs_opencv"] = single / m.best;
    if (defaults > 0)
        state.counters["default_threads_vs_opencv"] = defaults / m.best;
}
BENCHMARK(BM_Measure8BitAgainstOpenCv)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->ArgName("size")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The page faults of the process so far.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One measuring of a plane into fresh lists, released untimed: its seconds
// per pixel, negative when the export failed or found no cells. Adds the
// call's page faults to `faults`.
double SecondsPerPixel(MM_IMAGE_HANDLE image, uint32_t size, long& faults) {
    PSA_CELL cells{};
    PSA_AGGREGATE aggregates{};
    const long faultsBefore = PageFaults();
    const auto start = std::chrono::steady_clock::now();
    const int32_t result =
        PSA_MeasureImagePlane(image, MM_VECTOR{}, &cells, &aggregates, 0, 0, {0, 0, 0, 0}, 0);
    const auto measured = std::chrono::steady_clock::now();
    faults += PageFaults() - faultsBefore;
    const bool found = cells.CellNext != nullptr;
    PSA_FreeCellMeasures(&cells);
    PSA_FreeAggregates(&aggregates);
    if (result != 0 || !found)
        return -1;
    return std::chrono::duration<double>(measured - start).count() / (double(size) * size);
}

void BM_MeasureCostPerPixelGrowth(benchmark::State& state) {
    constexpr uint32_t kSmall = 2048;
    constexpr uint32_t kLarge = 4096;
    MM_IMAGE_HANDLE small = DiscImage(kSmall, MM_8_BIT_GREY);
    MM_IMAGE_HANDLE large = DiscImage(kLarge, MM_8_BIT_GREY);
    long faults = 0;
    // A first call of each maps its plane in, as any first look at an image
    // does; the rounds time the calls after it.
    const bool usable = small != 0 && large != 0 && SecondsPerPixel(small, kSmall, faults) > 0 &&
                        SecondsPerPixel(large, kLarge, faults) > 0;
    faults = 0;
    bool failed = !usable;
    const auto turn = [&](MM_IMAGE_HANDLE image, uint32_t size) {
        return [&, image, size] {
            const double seconds = SecondsPerPixel(image, size, faults);
            failed = failed || seconds < 0;
            return seconds;
        };
    };
    bench_support::TurnTimes times;
    if (usable)
        times = bench_support::TurnsOf(state, turn(large, kLarge), turn(small, kSmall), [] {});
    for (MM_IMAGE_HANDLE image : {small, large})
        if (image != 0)
            MM_DeleteImage(image);
    if (failed) {
        state.SkipWithError("measuring failed");
        return;
    }
    state.counters["ns_per_pixel_ratio"] = times.medianRatio();
    state.counters["ns_per_pixel_2048"] = times.medianReference() * 1e9;
    state.counters["ns_per_pixel_4096"] = times.medianOurs() * 1e9;
    state.counters["page_faults_per_call"] = double(faults) / (2.0 * double(times.ours.size()));
}
BENCHMARK(BM_MeasureCostPerPixelGrowth)->Unit(benchmark::kMillisecond)->Iterations(41);

void BM_MeasureOtherTypes(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    MM_IMAGE_HANDLE image = DiscImage(2048, type);
    if (image == 0) {
        state.SkipWithError("no image");
        return;
    }
    const Measured m = MeasureRounds(state, image);
    MM_DeleteImage(image);
    if (m.failed) {
        state.SkipWithError("measuring failed");
        return;
    }
    Report(state, m, 2048);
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
