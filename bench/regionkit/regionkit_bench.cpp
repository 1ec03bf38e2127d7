// The mask measurements against the references a user would reach for,
// timed in the same run:
//   - a mask from a closed 10k-vertex outline over a 2048 x 2048 plane
//     (ROI_CreateRLEFromChain) against cv2.fillPoly of the same vertices,
//     both single-threaded: speed_vs_opencv (target at least 1); OpenCV at
//     its default thread count as default_threads_vs_opencv (no target);
//   - the area statistics of a 2.5-Mpixel mask of an 8-bit plane
//     (ROI_CalculateRLEStats) against numpy.bincount(img[mask]):
//     speed_vs_numpy (target at least 1);
//   - the traces of 8 masks through 64 planes (ROI_ExtractTraceData)
//     against numpy's masked sums per plane and mask: speed_vs_numpy
//     (target at least 1).
#include "bench_store.h"
#include "regionkit/regionkit.h"

#include "platform/global_memory.h"

#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The private store of this run (made in main).
bench_support::PrivateStore* g_store = nullptr;
// The Python script in References spells out these sizes as 2048, 512, 64 and 8, so a change here
// needs the same change there.
constexpr int kSide = 2048;
constexpr int kTraceSide = 512;
constexpr int kTracePlanes = 64;
constexpr int kTraceMasks = 8;

// A closed rose of 10000 vertices filling most of the plane.
const std::vector<POINT>& Rose() {
    static const std::vector<POINT> points = [] {
        std::vector<POINT> p;
        for (int i = 0; i < 10000; ++i) {
            const double a = 2 * M_PI * i / 10000;
            // The radius swings between 450 and 950, which keeps every coordinate between 74 and
            // 1974 and so inside the plane. At the innermost points neighbours are only about 0.28
            // pixel apart, so rounding makes some vertices repeat.
            const double r = 700 + 250 * std::sin(7 * a);
            p.push_back({LONG(std::lround(1024 + r * std::cos(a))),
                         LONG(std::lround(1024 + r * std::sin(a)))});
        }
        return p;
    }();
    return points;
}

// A polygon of 720 vertices, one every half degree. The first is not repeated at the end. With
// radius 892 the vertices are about 7.8 pixels apart.
std::vector<POINT> Disc(double cx, double cy, double r) {
    std::vector<POINT> p;
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * M_PI * i / 720;
        p.push_back(
            {LONG(std::lround(cx + r * std::cos(a))), LONG(std::lround(cy + r * std::sin(a)))});
    }
    return p;
}

// The outline is taken by value because the chain call gets a pointer to non-const points. The
// chain is only a step on the way and is freed here; the mask handle passes to the caller.
std::uint32_t MaskOf(std::vector<POINT> outline) {
    const std::uint32_t chain = ROI_CreateChainFromPoints(outline.data(), int(outline.size()), 1);
    const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
    GlobalFree(chain);
    return mask;
}

MM_IMAGE_HANDLE Image(int w, int h, int planes, int type) {
    MM_VECTOR sizes{};
    // Every dimension starts at 1, so those not set below count as a single position instead of
    // the zero that the empty braces give.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = std::uint32_t(w);
    sizes.Position[1] = std::uint32_t(h);
    sizes.Position[2] = std::uint32_t(planes);
    return g_store->createND(sizes, type);
}

// The runs of a mask as a file of "line start end" lines.
void WriteRuns(std::uint32_t mask, const fs::path& file) {
    std::ofstream out(file);
    // Entry 0 is a header whose Line holds the number of runs; the runs themselves are entries 1
    // to that number. End belongs to the run: the script reads "5 10 12" as pixels 10, 11 and 12
    // of row 5, hence its e + 1.
    const auto* r = static_cast<const RLE*>(GlobalLock(mask));
    for (int i = 1; i <= r[0].Line; ++i)
        out << r[i].Line << " " << r[i].Start << " " << r[i].End << "\n";
    GlobalUnlock(mask);
}

struct Fixture {
    std::uint32_t rose = 0;
    MM_IMAGE_HANDLE statsImage = 0;
    std::uint32_t statsMask = 0;
    MM_IMAGE_HANDLE traceImage = 0;
    std::vector<std::uint32_t> traceMasks;
};

// Builds everything once, on first use, and needs g_store set. The same pixels, outline and runs
// go into the store or regionkit handles and into files under the store's root, so that both sides
// of a ratio work on identical data.
const Fixture& Data() {
    static const Fixture f = [] {
        Fixture d;
        auto rose = Rose();
        // The chain is kept rather than a mask, because turning it into a mask is what
        // BM_MaskFromOutline times.
        d.rose = ROI_CreateChainFromPoints(rose.data(), int(rose.size()), 1);
        std::mt19937 gen(40);
        d.statsImage = Image(kSide, kSide, 1, MM_8_BIT_GREY);
        std::vector<std::uint8_t> plane(std::size_t(kSide) * kSide);
        for (auto& v : plane)
            v = std::uint8_t(gen());
        MM_WriteBufferToLeaf(d.statsImage, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size()));
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(g_store->root() / "stats.u8", std::ios::binary)
            .write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size()));
        // pi x 892^2: about 2.5 million pixels.
        d.statsMask = MaskOf(Disc(1024, 1024, 892));
        WriteRuns(d.statsMask, g_store->root() / "stats.runs");
        d.traceImage = Image(kTraceSide, kTraceSide, kTracePlanes, MM_16_BIT_GREY);
        std::vector<std::uint16_t> planes(std::size_t(kTraceSide) * kTraceSide * kTracePlanes);
        // Values run from 0 to 4095, so the limit of 1000 used by the traces keeps about three
        // quarters of the samples.
        for (auto& v : planes)
            v = std::uint16_t(gen() % 4096);
        const std::size_t each = std::size_t(kTraceSide) * kTraceSide;
        // Each plane is written on its own at position z of the third dimension. Plane 2, for
        // example, starts 2 x 262144 = 524288 samples into the buffer, and the size passed is in
        // bytes, two per sample.
        for (int z = 0; z < kTracePlanes; ++z) {
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(z);
            MM_WriteBufferToLeaf(d.traceImage, at, planes.data() + z * each,
                                 std::uint32_t(each * 2));
        }
        std::ofstream(g_store->root() / "trace.u16", std::ios::binary)
            .write(reinterpret_cast<const char*>(planes.data()),
                   std::streamsize(planes.size() * 2));
        for (int m = 0; m < kTraceMasks; ++m) {
            // The discs move and grow with m: m = 0 has centre (80, 100) and radius 60, m = 3 has
            // centre (230, 220) and radius 90. Neighbouring discs overlap, so some pixels count in
            // several traces.
            d.traceMasks.push_back(MaskOf(Disc(80 + 50 * m, 100 + 40 * m, 60 + 10 * m)));
            WriteRuns(d.traceMasks.back(),
                      g_store->root() / ("trace" + std::to_string(m) + ".runs"));
        }
        // ROI_ExtractTraceData is given no mask count, so this zero marks the end of the list. It
        // has to stay last, after the eight real handles.
        d.traceMasks.push_back(0);
        std::ofstream rose_file(g_store->root() / "rose.txt");
        for (const POINT& p : rose)
            rose_file << p.x << " " << p.y << "\n";
        return d;
    }();
    return f;
}

// Seconds of the references by name; empty when python, numpy or OpenCV
// cannot be run.
const std::map<std::string, double>& References() {
    static const std::map<std::string, double> times = [] {
        // The script reads the files that Data() writes, so they must exist before Python starts.
        Data();
        // The fill with default threads is timed first, because setNumThreads(1) holds for the
        // rest of the script. The trace reference sums the samples of at least 1000 for each plane
        // and mask, the same limit that BM_Traces passes.
        const std::string script =
            std::string(bench_support::kPythonBest) +
            "import sys, numpy as np, cv2\n"
            "root = sys.argv[1]\n"
            "def runs(path, shape):\n"
            "    m = np.zeros(shape, dtype=bool)\n"
            "    for line in open(path):\n"
            "        y, s, e = (int(v) for v in line.split())\n"
            "        m[y, s:e + 1] = True\n"
            "    return m\n"
            "pts = np.loadtxt(root + '/rose.txt', dtype=np.int32).reshape(-1, 1, 2)\n"
            "canvas = np.zeros((2048, 2048), dtype=np.uint8)\n"
            "fill = lambda: cv2.fillPoly(canvas, [pts], 1)\n"
            "print('opencv_default_fill', best(fill))\n"
            "cv2.setNumThreads(1)\n"
            "print('opencv_single_fill', best(fill))\n"
            "img = np.fromfile(root + '/stats.u8', dtype=np.uint8).reshape(2048, 2048)\n"
            "mask = runs(root + '/stats.runs', img.shape)\n"
            "print('numpy_stats', best(lambda: np.bincount(img[mask], minlength=256)))\n"
            "planes = np.fromfile(root + '/trace.u16', dtype=np.uint16).reshape(64, 512, 512)\n"
            "masks = [runs(root + '/trace%d.runs' % m, (512, 512)) for m in range(8)]\n"
            "def traces():\n"
            "    for p in planes:\n"
            "        for m in masks:\n"
            "            v = p[m]\n"
            "            s = v[v >= 1000]\n"
            "            s.sum(dtype=np.float64); len(s)\n"
            "print('numpy_traces', best(traces))\n";
        return bench_support::PythonTimings(script, {g_store->root().string()});
    }();
    return times;
}

// The reference is on top, so above 1 means ours is faster: 6 ms against 3 ms gives 2. A missing
// or zero reference leaves the counter out. The first call starts Python, which is why the
// benchmarks call this after their own timing loop.
void Ratio(benchmark::State& state, const char* counter, const std::string& reference,
           double ours) {
    const auto it = References().find(reference);
    if (it != References().end() && it->second > 0)
        state.counters[counter] = it->second / ours;
}

// Times each run itself to find the fastest one, while the library's own clock goes on deciding
// how many iterations to make. Set-up has to be done before the call, and the caller checks the
// outcome of the last run afterwards.
template <class F> double Best(benchmark::State& state, F&& f) {
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["ours_ms"] = best * 1e3;
    return best;
}

void BM_MaskFromOutline(benchmark::State& state) {
    // Calling Data() here builds the fixture before the timed loop begins.
    const std::uint32_t chain = Data().rose;
    std::uint32_t mask = 0;
    const double best = Best(state, [&] {
        mask = ROI_CreateRLEFromChain(chain);
        benchmark::DoNotOptimize(mask);
        // Freed within the timed run, so masks do not pile up over the iterations. After the loop
        // the handle is only compared with 0 and must not be locked.
        GlobalFree(mask);
    });
    if (mask == 0)
        state.SkipWithError("the mask failed");
    Ratio(state, "speed_vs_opencv", "opencv_single_fill", best);
    Ratio(state, "default_threads_vs_opencv", "opencv_default_fill", best);
}

void BM_MaskStatistics(benchmark::State& state) {
    const Fixture& d = Data();
    ROI_CALIBRATION cal{};
    // One unit per pixel makes the area equal the number of pixels, which is what the "pixels"
    // counter shows: about 2.5 million.
    cal.XUnitsPerPixel = cal.YUnitsPerPixel = 1;
    HC_HistoData histogram{};
    MM_VECTOR at{};
    double area = 0;
    int ok = 0;
    const double best = Best(state, [&] {
        ok = ROI_CalculateRLEStats(d.statsImage, &at, d.statsMask, &cal, &area, &histogram);
    });
    if (ok != 1)
        state.SkipWithError("the statistics failed");
    GlobalFree(histogram.Histogram);
    state.counters["pixels"] = area;
    Ratio(state, "speed_vs_numpy", "numpy_stats", best);
}

void BM_Traces(benchmark::State& state) {
    const Fixture& d = Data();
    // A copy, since the fixture is const and the call takes a pointer to non-const handles. The
    // closing zero is copied with the rest.
    std::vector<std::uint32_t> masks = d.traceMasks;
    MM_VECTOR start{}, end{};
    // The end position is the last plane itself, 63, and start stays at 0, so each run covers 64
    // planes x 8 masks = 512 sums per trace kind.
    end.Position[2] = kTracePlanes - 1;
    ROI_CALIBRATION cal{};
    ROI_TRACE average{}, integrated{};
    int ok = 0;
    const double best = Best(state, [&] {
        ok = ROI_ExtractTraceData(d.traceImage, &start, &end, masks.data(), 1000, &cal, &average,
                                  &integrated);
    });
    if (ok != 1)
        state.SkipWithError("the traces failed");
    GlobalFree(average.hProfile);
    GlobalFree(integrated.hProfile);
    Ratio(state, "speed_vs_numpy", "numpy_traces", best);
}

// At least one second per benchmark gives the best-run figure many runs to choose from.
BENCHMARK(BM_MaskFromOutline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MaskStatistics)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Traces)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("regionkit-bench");
    // Without a store nothing can be measured, so the program ends with a failure code before any
    // benchmark is started.
    if (!store.ready())
        return 1;
    // Set before the benchmarks run, since Image and Data use it unchecked. The store belongs to
    // main and outlives all of them; the fixture, which is destroyed later, holds plain handle
    // values and does not touch the store at that point.
    g_store = &store;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
