// The image views' hot paths against references measured in the same run:
//   a 2048 x 2048 16-bit frame into its DIB against numpy's map[frame] with
//   the row flip: speed_vs_numpy >= 3.0; bandwidth_vs_memcpy_16bit >= 0.25
//   over the bytes moved (2 read and 1 written per pixel, memcpy 2 per
//   byte); 8-bit frames: bandwidth_vs_memcpy_8bit >= 0.70;
//   an 8-bit DIB into a surface (rows split as the views split them)
//   against QImage's Indexed8 to RGB32: speed_vs_qimage >= 1.0;
//   the turned DIB of a 1024 x 1024 overlay against cv2.warpAffine with
//   INTER_NEAREST, both on one thread: speed_vs_opencv >= 0.5;
//   default_threads_vs_opencv against OpenCV's own thread count (no target).
// Times are the best runs, the statistic least disturbed by other work.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/plane_rows.h"
#include "frame_dib.h"
#include "imagestore/images.h"
#include "platform/packed_dib.h"
#include "platform/surface.h"
#include "python_timings.h"
#include "qt_bench_main.h"
#include "rotation.h"
#include "row_split.h"

namespace {

// The Python script repeats these two sides as its n and m; change them together, or the two sides
// of a ratio will work on different sizes.
constexpr std::uint32_t kSide = 2048;
constexpr std::uint32_t kOverlay = 1024;
constexpr int kDegrees = 33;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One script run per thread setting gives both the numpy and the OpenCV time, kept for the rest of
// the process: slot 0 for one thread, slot 1 for the default count. The flag is set before the
// run, so a run that yields nothing is not repeated by later calls.
const std::map<std::string, double>& PythonSeconds(bool singleThread) {
    static std::map<std::string, double> times[2];
    static bool made[2] = {false, false};
    const int i = singleThread ? 0 : 1;
    if (!made[i]) {
        made[i] = true;
        const plotpane::Turn turn = plotpane::TurnFor(kDegrees);
        // The reversed rows in the numpy lookup match the bottom-up order of a DIB. For the turn,
        // d is int(1448.15) = 1448, and the offsets in A map the destination centre (724, 724) to
        // the source centre (512, 512) at any angle. The cosine and sine arrive as integers scaled
        // by 65536, from the same Turn that our conversion uses, so both sides turn by the same
        // angle.
        const std::string script = R"PY(
import sys, timeit
import numpy as np
c, s = int(sys.argv[1]), int(sys.argv[2])
single = sys.argv[3] == "1"
best = lambda f: min(timeit.repeat(f, number=1, repeat=10))
rng = np.random.default_rng(1)
n = 2048
p16 = rng.integers(0, 65536, (n, n), dtype=np.uint16)
t16 = rng.integers(0, 256, 65536, dtype=np.uint8)
print("numpy16", best(lambda: t16[p16[::-1]]))
import cv2
cv2.setNumThreads(1 if single else -1)
m = 1024
o = rng.integers(0, 256, (m, m), dtype=np.uint8)
d = int(np.sqrt(2.0 * m * m))
# The destination-to-source map of the turned square (16.16 cosine and sine).
C, S = c / 65536.0, s / 65536.0
A = np.array([[C, S, m // 2 - (d // 2) * (C + S)], [-S, C, m // 2 - (d // 2) * (C - S)]])
flags = cv2.INTER_NEAREST | cv2.WARP_INVERSE_MAP
print("cv2turn", best(lambda: cv2.warpAffine(o, A, (d, d), flags=flags)))
)PY";
        times[i] = bench_support::PythonTimings(
            script, {std::to_string(turn.cos), std::to_string(turn.sin), singleThread ? "1" : "0"},
            singleThread);
    }
    return times[i];
}

// Returns 0 when the script gave no such time; callers test for that and leave their counter out
// instead of reporting a false ratio.
double Py(const char* name, bool singleThread = true) {
    const auto& t = PythonSeconds(singleThread);
    const auto it = t.find(name);
    return it == t.end() ? 0.0 : it->second;
}

// Owns the buffers of one conversion, with a job that points into them. The vectors must not be
// resized while the job is in use, and a copied Frame would have a job that still points at the
// buffers of the first.
struct Frame {
    std::vector<std::byte> plane;
    std::vector<std::byte> dib;
    std::vector<std::uint8_t> map;
    display::PlaneRowsJob job;

    // The plane is side x side, while dibRows is used as both the height and the width of the DIB.
    // The two are equal for a plain frame; a turned overlay needs a larger DIB than its plane.
    Frame(int type, std::uint32_t side, std::size_t pixelBytes, std::size_t mapSize,
          std::size_t dibRows)
        : plane(std::size_t(side) * side * pixelBytes),
          dib(dibRows * std::size_t(platform::PackedDibStride(dibRows, 8))), map(mapSize) {
        // The fixed seed gives every run the same data. Random pixels also spread the lookups over
        // the whole map, so a 16-bit frame uses all parts of its 65536 entries.
        std::mt19937 random(5);
        for (auto& b : plane)
            b = std::byte(random());
        for (auto& m : map)
            m = std::uint8_t(random());
        job.type = type;
        job.width = job.height = side;
        job.plane = plane.data();
        job.bits = dib.data();
        job.stride = std::size_t(platform::PackedDibStride(dibRows, 8));
        job.map = map.data();
    }
};

// The frame's conversion with the view's own threads, its bandwidth over
// the bytes it moves against memcpy of the plane in the same stretch.
void RunFrame(benchmark::State& state, int type, std::size_t pixelBytes, std::size_t mapSize,
              const char* bandwidthName, double numpySeconds) {
    Frame f(type, kSide, pixelBytes, mapSize, kSide);
    std::vector<std::byte> copy(f.plane.size());
    // One untimed conversion comes first, so that the best time does not rest on a first pass over
    // untouched buffers and idle threads.
    display::ConvertPlaneRows(f.job);
    std::memset(copy.data(), 0, copy.size());
    double best = 1e30, bestCopy = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        display::ConvertPlaneRows(f.job);
        benchmark::ClobberMemory();
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
        // The memcpy is timed in the same iteration as the conversion, so both meet similar load
        // on the machine. It is not part of the reported iteration time.
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), f.plane.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        bestCopy = std::min(bestCopy, Seconds(copyStart));
    }
    const double pixels = double(kSide) * kSide;
    // A 16-bit pixel moves 3 bytes, 2 read and 1 written, and its memcpy moves 4, so equal times
    // give 0.75. An 8-bit pixel moves 2 bytes on both sides, and equal times give 1.0.
    const double moved = pixels * double(pixelBytes + 1);
    state.counters[bandwidthName] = (moved / best) / (2.0 * double(copy.size()) / bestCopy);
    if (numpySeconds > 0)
        state.counters["speed_vs_numpy"] = numpySeconds / best;
}

void BM_Frame16ToDib(benchmark::State& state) {
    // The map has one entry for each possible pixel value. Py is evaluated before RunFrame is
    // entered, so the script has finished before any timing starts.
    RunFrame(state, MM_16_BIT_GREY, 2, 65536, "bandwidth_vs_memcpy_16bit", Py("numpy16"));
}

void BM_Frame8ToDib(benchmark::State& state) {
    // The 0 stands for no numpy reference, which leaves speed_vs_numpy out.
    RunFrame(state, MM_8_BIT_GREY, 1, 256, "bandwidth_vs_memcpy_8bit", 0);
}

// Builds the same random picture twice, as a packed DIB and as an Indexed8 QImage, so that both
// conversions to 32 bits do equal work.
void BM_DibIntoSurface(benchmark::State& state) {
    platform::PackedDibFormat format;
    format.bitCount = 8;
    format.tableEntries = format.coloursUsed = 256;
    const auto layout = platform::PackedDibLayoutFor(kSide, kSide, format);
    const HGLOBAL dib = platform::NewPackedDib(*layout);
    QImage indexed{int(kSide), int(kSide), QImage::Format_Indexed8};
    QList<QRgb> table(256);
    {
        // The guard's scope ends before the surface reads the DIB, so the block is not left locked
        // by this setup.
        platform::GlobalLockGuard block(dib);
        std::mt19937 random(3);
        auto* entries = reinterpret_cast<RGBQUAD*>(block.bytes() + 40);
        for (int i = 0; i < 256; ++i) {
            entries[i] =
                RGBQUAD{std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random()), 0};
            // The Qt colour is read back from the DIB entry instead of drawing new random numbers,
            // which keeps the two colour tables equal.
            table[i] = qRgb(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue);
        }
        auto* bits = reinterpret_cast<std::uint8_t*>(block.bytes() + layout->bitsOffset);
        for (std::size_t i = 0; i < layout->imageBytes; ++i)
            bits[i] = std::uint8_t(random());
        for (std::uint32_t y = 0; y < kSide; ++y)
            std::memcpy(indexed.scanLine(int(y)), bits + (kSide - 1 - y) * layout->stride, kSide);
    }
    indexed.setColorTable(table);
    platform::Surface surface{int(kSide), int(kSide)};
    const plotpane::RowSplit split = plotpane::BandSplit(kSide);
    surface.SetDibBits(dib, split);
    double best = 1e30, bestQt = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        surface.SetDibBits(dib, split);
        benchmark::ClobberMemory();
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
        const auto qtStart = std::chrono::steady_clock::now();
        // The converted image is new in each iteration, so its allocation counts in the Qt time;
        // its release comes after the time is taken.
        QImage rgb = indexed.convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(rgb.constBits());
        bestQt = std::min(bestQt, Seconds(qtStart));
    }
    state.counters["speed_vs_qimage"] = bestQt / best;
    // The surface takes its pixels from this block in every iteration, so it is freed only after
    // the loop.
    GlobalFree(dib);
}

void BM_TurnedOverlay(benchmark::State& state) {
    // The DIB must hold the overlay at its turned size, so the frame gets d rows of d pixels while
    // its plane stays 1024 x 1024. The same d has to go to ConvertTurnedRows.
    const std::uint32_t d = plotpane::TurnedSide(kOverlay, kOverlay);
    Frame f(MM_8_BIT_GREY, kOverlay, 1, 256, d);
    const plotpane::Turn turn = plotpane::TurnFor(kDegrees);
    plotpane::ConvertTurnedRows(f.job, turn, d);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        plotpane::ConvertTurnedRows(f.job, turn, d);
        benchmark::ClobberMemory();
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    // The times are fetched after the loop, so a script run started here cannot disturb our own.
    // The second lookup uses the other slot and may start a second run, with OpenCV at its default
    // thread count.
    if (const double cv = Py("cv2turn"); cv > 0)
        state.counters["speed_vs_opencv"] = cv / best;
    if (const double cv = Py("cv2turn", false); cv > 0)
        state.counters["default_threads_vs_opencv"] = cv / best;
}

} // namespace

BENCHMARK(BM_Frame16ToDib)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame8ToDib)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DibIntoSurface)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedOverlay)->UseManualTime()->Unit(benchmark::kMillisecond);
// The scaled bitmap's view needs an application.
int main(int argc, char** argv) {
    RunBenchmarksInApplication(argc, argv);
    return 0;
}
