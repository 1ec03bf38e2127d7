// The overlay's file and drawing paths against references in the same run:
//   reading a region file of 200 objects (a 500-point polygon among them)
//   into a handler against Python's configparser reading the same file:
//   speed_vs_configparser >= 1.0;
//   writing those objects to a new region file against configparser
//   writing the same keys (both synced to disk): speed_vs_configparser >= 1.0;
//   1000 point markers of 16 x 16 drawn at zoom exponent 1 (32 x 32)
//   against QPainter drawing a ready 32 x 32 image at each point:
//   speed_vs_qpainter >= 0.8 (ours keeps the last marker made ready).
// Times are the best runs, the statistic least disturbed by other work.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "plotpane/PointLibrary.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "python_timings.h"

namespace {

// The region files are made and loaded for a surface of this size, and the marker target has it
// too. Marker positions wrap modulo both sides, so each marker's point lies inside the target.
constexpr int kW = 1024;
constexpr int kH = 1024;
constexpr int kMarkers = 1000;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process id keeps two runs at the same time from sharing files. Within one run a name gives
// the same path each time, so python.ini can be removed below by building its path again.
std::filesystem::path Scratch(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("overlay_bench_" + std::to_string(getpid()) + "_" + name);
}

// A region file of rectangles, ellipses and texts with one long polygon.
std::filesystem::path RegionFile() {
    // Built on the first call and then shared by the read and write benchmarks, so the file has to
    // stay on disk between them.
    static const std::filesystem::path file = [] {
        platform::Surface surface(kW, kH);
        TTarvineOverlayHandler h;
        // The first two calls give one point each and the loop 498 more, for i = 2 to 499, which
        // makes the 500-point polygon. The last point is (509, 509), so the shape stays within the
        // surface.
        h.CreateRegion(&surface, {10, 10}, otPolygon, kW, kH, false);
        h.SetLastPoint(&surface, {20, 10}, false);
        for (int i = 2; i < 500; ++i)
            h.AddPoint(&surface, {10 + i % 900, 10 + i}, false);
        // 199 objects join the polygon to make 200: 66 texts (i = 3, 6, ...), 67 rectangles (i =
        // 1, 4, ...) and 66 ellipses (i = 2, 5, ...). The last one spans (796, 597) to (826, 617),
        // still inside 1024 x 1024.
        for (int i = 1; i < 200; ++i) {
            const ZQOverlayType type = i % 3 == 0 ? otText : i % 3 == 1 ? otRectangle : otEllipse;
            h.CreateRegion(&surface, {i * 4, i * 3}, type, kW, kH, false);
            h.SetLastPoint(&surface, {i * 4 + 30, i * 3 + 20}, false);
        }
        const std::filesystem::path path = Scratch("regions.ini");
        h.SaveToFile(path.c_str(), true);
        return path;
    }();
    return file;
}

void BM_RegionFileRead(benchmark::State& state) {
    const std::filesystem::path file = RegionFile();
    platform::Surface surface(kW, kH);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new handler for each iteration makes every load start without regions. Its
        // construction is timed; its destruction is not, as the time is taken before the scope
        // ends.
        TTarvineOverlayHandler h;
        h.LoadFromFile(file.c_str(), false, &surface, kW, kH);
        benchmark::DoNotOptimize(h.RegionCount);
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    // The script leaves keys in their own case (optionxform) and percent signs alone (no
    // interpolation), then fetches each value so that the reference does more than parse. It runs
    // after the loop, so its process does not compete with the timed reads.
    const auto python = bench_support::PythonTimings(R"PY(
import configparser, sys, timeit
def read():
    c = configparser.ConfigParser(interpolation=None)
    c.optionxform = str
    c.read(sys.argv[1], encoding='cp1252')
    s = c['Region List 4.0']
    return [s[k] for k in s]
print("configparser", min(timeit.repeat(read, number=1, repeat=10)))
)PY",
                                                     {file.string()});
    // Without a Python result the counter is left out. The ratio is the reference time over ours:
    // 6 ms against 3 ms gives 2.0, so higher is better for us.
    if (const auto it = python.find("configparser"); it != python.end())
        state.counters["speed_vs_configparser"] = it->second / best;
}

void BM_RegionFileWrite(benchmark::State& state) {
    const std::filesystem::path source = RegionFile();
    platform::Surface surface(kW, kH);
    TTarvineOverlayHandler h;
    // The regions are loaded once, ahead of the loop, so that only the saving is timed.
    h.LoadFromFile(source.c_str(), false, &surface, kW, kH);
    const std::filesystem::path file = Scratch("written.ini");
    double best = 1e9;
    for (auto _ : state) {
        // Each save has to create its file anew; the removal of the previous one stays off the
        // clock.
        std::filesystem::remove(file);
        const auto start = std::chrono::steady_clock::now();
        h.SaveToFile(file.c_str(), true);
        const double s = Seconds(start);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    // The script takes its items from the file that the last iteration wrote, so that file may
    // only be removed after this call. Reading them is not timed; building the parser, writing and
    // the fsync are.
    const auto python =
        bench_support::PythonTimings(R"PY(
import configparser, os, sys, timeit
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='cp1252')
items = list(c['Region List 4.0'].items())
def write():
    out = configparser.ConfigParser(interpolation=None)
    out.optionxform = str
    out['Region List 4.0'] = dict(items)
    with open(sys.argv[2], 'w', encoding='cp1252') as f:
        out.write(f)
        f.flush()
        os.fsync(f.fileno())
print("configparser", min(timeit.repeat(write, number=1, repeat=10)))
)PY",
                                     {file.string(), Scratch("python.ini").string()});
    if (const auto it = python.find("configparser"); it != python.end())
        state.counters["speed_vs_configparser"] = it->second / best;
    std::filesystem::remove(file);
    std::filesystem::remove(Scratch("python.ini"));
}

// Both sides draw a red diagonal cross at the same 1000 points. Ours starts from a 16 x 16 black
// and white bitmap that the library loads from disk and draws at double size; the reference gets
// its 32 x 32 image ready made.
void BM_PointMarkers(benchmark::State& state) {
    const std::filesystem::path bmp = Scratch("marker.bmp");
    QImage marker(16, 16, QImage::Format_RGB32);
    marker.fill(Qt::white);
    for (int i = 0; i < 16; ++i) {
        marker.setPixel(i, i, 0xFF000000);
        marker.setPixel(15 - i, i, 0xFF000000);
    }
    marker.save(QString::fromStdString(bmp.string()), "BMP");
    PointLibrary library;
    library.Load(bmp.c_str());
    QImage target(kW, kH, QImage::Format_RGB32);
    target.fill(0xFF808080);
    double best = 1e9;
    for (auto _ : state) {
        // Creating and deleting the device context stay outside the timed stretch, as the making
        // of the QPainter does in the reference.
        const HDC dc = platform::CreatePaintDC(&target);
        const auto start = std::chrono::steady_clock::now();
        // 37 and 53 are odd, so they share no factor with 1024 and no column or row comes twice in
        // the 1000 points. For example i = 28 gives x = 1036 - 1024 = 12 and y = 1484 - 1024 =
        // 460.
        for (int i = 0; i < kMarkers; ++i)
            library.Draw(dc, 0, 0x0000FF, (i * 37) % kW, (i * 53) % kH, 1);
        const double s = Seconds(start);
        DeleteDC(dc);
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    // Only opaque red and full transparency are stored, and premultiplied alpha changes neither,
    // so the pixel values can be written directly.
    QImage ready(32, 32, QImage::Format_ARGB32_Premultiplied);
    ready.fill(Qt::transparent);
    for (int i = 0; i < 32; ++i) {
        ready.setPixel(i, i, 0xFFFF0000);
        ready.setPixel(31 - i, i, 0xFFFF0000);
    }
    double reference = 1e9;
    for (int run = 0; run < 10; ++run) {
        QPainter p(&target);
        const auto start = std::chrono::steady_clock::now();
        // drawImage takes the top left corner, so half of 32 is subtracted to centre the image on
        // the point. At i = 0 it starts at (-16, -16) and the painter clips it.
        for (int i = 0; i < kMarkers; ++i)
            p.drawImage((i * 37) % kW - 16, (i * 53) % kH - 16, ready);
        reference = std::min(reference, Seconds(start));
    }
    state.counters["speed_vs_qpainter"] = reference / best;
    std::filesystem::remove(bmp);
}

} // namespace

// With manual time the report uses the values given to SetIterationTime, so setup, file removal
// and the Python runs do not enter it.
BENCHMARK(BM_RegionFileRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionFileWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointMarkers)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
