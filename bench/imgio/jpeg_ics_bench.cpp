// JPEG and ICS files against their references in the same run:
//   ReadJPEG of a 4096 x 4096 colour file / djpeg -outfile /dev/null (target <= 1.0)
//   WriteJPEG of that image / cjpeg -quality 75 -baseline of its PPM (target <= 1.0)
//   np.fromfile + min + max of a 512 x 512 x 64 16-bit pair, timed inside
//   /usr/bin/python3, / ReadICS of it (target >= 1.0)
// The outside programs are timed from start to exit, as a user runs them.
// Ours and the reference run in turns, one pair per iteration; each ratio
// is the median over the pairs. Each reader's row also prints the floor the
// image store sets for planes handed over one by one on one thread:
// creating the image and writing its planes from touched memory, against
// the same reference; and the median times in milliseconds.
#include "bench_store.h"
#include "ics_header.h"
#include "ics_samples.h"
#include "imgio/imgio.h"
#include "in_turns.h"
#include "jpeg_codec.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace jpegicsbench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program to its end, its output going to /dev/null; its wall
// time, or -1 when it failed.
double runTimed(std::vector<std::string> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
                    waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
    const double seconds = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return ok ? seconds : -1.0;
}

// The benchmark's private store (in memory, as the store runs by default;
// TARVINE_BENCH_DISK_STORE=1 puts the leaves in files) and a folder for the
// files of the runs.
struct BenchStore {
    bench_support::PrivateStore store{
        "jpeg-ics-bench",
        bench_support::StoreOptions{std::getenv("TARVINE_BENCH_DISK_STORE") != nullptr}};
    bool ready = false;

    BenchStore() {
        if (!store.ready())
            return;
        std::error_code ec;
        fs::create_directories(store.root() / "files", ec);
        ready = !ec;
    }
    fs::path file(const char* name) const { return store.root() / "files" / name; }
};

BenchStore& store() {
    static BenchStore s;
    return s;
}

// A plane's bytes kept for the whole run, as the readers keep their
// scratch: the first time the system copies out of fresh pages costs far
// more than the copy (here several times the copy), so each buffer is
// written once through a file before it is timed.
const std::vector<uint8_t>& keptPlane(size_t bytes) {
    static std::map<size_t, std::vector<uint8_t>> kept;
    auto [it, fresh] = kept.try_emplace(bytes, bytes, uint8_t{7});
    if (fresh) {
        std::ofstream warm(store().file("warm.bin"), std::ios::binary);
        warm.write(reinterpret_cast<const char*>(it->second.data()),
                   static_cast<std::streamsize>(bytes));
    }
    return it->second;
}

// What the store alone costs a reader: creating the image and writing
// every plane from memory that is already touched, as the readers hand
// their planes over. No reader that hands its planes over one by one can
// be faster than this floor.
double storeFloor(uint32_t width, uint32_t height, uint32_t planes, int32_t type, size_t bytes) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = width;
    sizes.Position[1] = height;
    sizes.Position[2] = planes;
    const std::vector<uint8_t>& plane = keptPlane(size_t{width} * height * bytes);
    const auto start = Clock::now();
    const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 256);
    for (uint32_t z = 0; z < planes; ++z) {
        MM_VECTOR at{};
        at.Position[2] = z;
        MM_WriteBufferToLeaf(image, at, plane.data(), static_cast<uint32_t>(plane.size()));
    }
    const double seconds = secondsSince(start);
    MM_DeleteImage(image);
    return seconds;
}

constexpr uint32_t kJpegSide = 4096;

// A picture a coder sees as a photograph: smooth gradients with noise.
const fs::path& colourPpm() {
    static const fs::path path = [] {
        const fs::path p = store().file("colour.ppm");
        std::ofstream out(p, std::ios::binary);
        out << "P6\n" << kJpegSide << " " << kJpegSide << "\n255\n";
        std::vector<uint8_t> row(size_t{kJpegSide} * 3);
        uint32_t seed = 7;
        for (uint32_t y = 0; y < kJpegSide; ++y) {
            for (uint32_t x = 0; x < kJpegSide; ++x) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t noise = (seed >> 16) & 0x1F;
                row[3 * x] = uint8_t((x / 16 + noise) & 0xFF);
                row[3 * x + 1] = uint8_t((y / 16 + noise) & 0xFF);
                row[3 * x + 2] = uint8_t(((x + y) / 32 + noise) & 0xFF);
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        return p;
    }();
    return path;
}

const fs::path& colourJpeg() {
    static const fs::path path = [] {
        const fs::path p = store().file("colour.jpg");
        runTimed(
            {"cjpeg", "-quality", "75", "-baseline", "-outfile", p.string(), colourPpm().string()});
        return p;
    }();
    return path;
}

void BM_ReadJPEG(benchmark::State& state) {
    if (!store().ready || runTimed({"djpeg", "-outfile", "/dev/null", colourJpeg().string()}) < 0) {
        state.SkipWithError("no store or no djpeg");
        return;
    }
    std::vector<double> floors;
    MM_IMAGE_HANDLE image = 0;
    bool failed = false;
    const auto times = bench_support::TimeInTurns(
        state, [&] { image = ReadJPEG(colourJpeg().c_str()); },
        [&] {
            runTimed({"djpeg", "-outfile", "/dev/null", colourJpeg().string()});
        },
        [&] {
            failed = failed || !image;
            if (image)
                MM_DeleteImage(image);
            image = 0;
            floors.push_back(storeFloor(kJpegSide, kJpegSide, 1, MM_24_BIT_COLOUR, 3));
        });
    if (failed) {
        state.SkipWithError("ReadJPEG failed");
        return;
    }
    std::vector<double> floorRatios(floors.size());
    for (size_t i = 0; i < floors.size(); ++i)
        floorRatios[i] = floors[i] / times.reference[i];
    state.counters["x_djpeg"] = times.medianRatio();
    state.counters["store_floor_x_djpeg"] = bench_support::Median(floorRatios);
    state.counters["ours_ms"] = 1e3 * times.medianOurs();
    state.counters["djpeg_ms"] = 1e3 * times.medianReference();
    state.counters["floor_ms"] = 1e3 * bench_support::Median(floors);
}

// The decoder alone, into memory of its own that is already mapped:
// ReadJPEG without the store and without first touches of fresh pages,
// which djpeg (writing rows to /dev/null) never makes either.
uint8_t* jpegBenchBegin(void* self, uint32_t width, uint32_t height, int components,
                        size_t* rowStride) noexcept {
    auto& pixels = *static_cast<std::vector<uint8_t>*>(self);
    if (pixels.size() < size_t{width} * height * unsigned(components))
        return nullptr;
    *rowStride = size_t{width} * unsigned(components);
    return pixels.data();
}

void BM_DecodeJPEG(benchmark::State& state) {
    if (runTimed({"djpeg", "-outfile", "/dev/null", colourJpeg().string()}) < 0) {
        state.SkipWithError("no djpeg");
        return;
    }
    std::vector<uint8_t> pixels(size_t{kJpegSide} * kJpegSide * 3, 1);
    bool failed = false;
    const auto times = bench_support::TimeInTurns(
        state,
        [&] {
            std::FILE* file = std::fopen(colourJpeg().c_str(), "rb");
            imgio::JpegMessage message;
            failed =
                failed || !file ||
                !imgio::jpegDecodeStream(file, imgio::JpegSink{jpegBenchBegin, &pixels}, message);
            if (file)
                std::fclose(file);
        },
        [&] {
            runTimed({"djpeg", "-outfile", "/dev/null", colourJpeg().string()});
        });
    if (failed) {
        state.SkipWithError("decode failed");
        return;
    }
    state.counters["x_djpeg"] = times.medianRatio();
}

void BM_WriteJPEG(benchmark::State& state) {
    if (!store().ready) {
        state.SkipWithError("no store");
        return;
    }
    const MM_IMAGE_HANDLE image = ReadJPEG(colourJpeg().c_str());
    if (!image) {
        state.SkipWithError("no image to write");
        return;
    }
    const fs::path ours = store().file("ours.jpg");
    const fs::path theirs = store().file("theirs.jpg");
    bool failed = false;
    const auto times = bench_support::TimeInTurns(
        state, [&] { failed = failed || WriteJPEG(ours.c_str(), image) != 1; },
        [&] {
            runTimed({"cjpeg", "-quality", "75", "-baseline", "-outfile", theirs.string(),
                      colourPpm().string()});
        });
    MM_DeleteImage(image);
    if (failed) {
        state.SkipWithError("WriteJPEG failed");
        return;
    }
    state.counters["x_cjpeg"] = times.medianRatio();
}

// A 512 x 512 x 64 16-bit pair written plain, as WriteICS writes it.
const fs::path& icsPair() {
    static const fs::path header = [] {
        const fs::path h = store().file("stack.ics");
        std::ofstream text(h, std::ios::binary);
        text << "\t\nics_version\t1.0\nfilename\tstack\nlayout\tparameters\t4\n"
                "layout\torder\tbits\tx\ty\tz\nlayout\tsizes\t16\t512\t512\t64\n"
                "representation\tformat\tinteger\nrepresentation\tbyte_order\t1\t2\n";
        std::ofstream data(store().file("stack.ids"), std::ios::binary);
        std::vector<uint16_t> plane(512 * 512);
        uint32_t seed = 11;
        for (int z = 0; z < 64; ++z) {
            for (size_t i = 0; i < plane.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                plane[i] = uint16_t(1000 + (i % 512) + z * 8 + ((seed >> 16) & 0xFF));
            }
            data.write(reinterpret_cast<const char*>(plane.data()),
                       std::streamsize(plane.size() * 2));
        }
        return h;
    }();
    return header;
}

// ReadICS's own work without the store: the header, the data through
// gzread and the samples with their range, into memory of its own that is
// already mapped.
double icsDecodeSeconds(const fs::path& header, std::vector<uint8_t>& pixels) {
    const auto start = Clock::now();
    imgio::IcsHeader h;
    std::FILE* text = std::fopen(header.c_str(), "r");
    imgio::ParseIcsHeader(text, h);
    std::fclose(text);
    imgio::IcsSampleKind kind;
    imgio::icsSampleKind(h.bits, h.isReal, h.byteOrderSwap, kind);
    const size_t planeBytes = size_t(h.sizeX * h.sizeY) * imgio::icsFileSampleBytes(kind);
    pixels.resize(planeBytes * size_t(h.sizeZ));
    gzFile data = gzopen(imgio::MakeIcsDataPath(header.string())->path.c_str(), "rb");
    gzbuffer(data, 1u << 16);
    imgio::IcsRange range;
    for (int64_t z = 0; z < h.sizeZ; ++z) {
        uint8_t* plane = pixels.data() + planeBytes * size_t(z);
        gzread(data, plane, unsigned(planeBytes));
        imgio::icsConvertSamples(kind, plane, size_t(h.sizeX * h.sizeY), plane, range);
    }
    gzclose(data);
    benchmark::DoNotOptimize(range);
    return secondsSince(start);
}

void BM_ReadICS(benchmark::State& state) {
    if (!store().ready) {
        state.SkipWithError("no store");
        return;
    }
    // Ours and numpy alike: the median of three reads in a row, each pair of
    // medians one iteration.
    const std::string script = "import sys, time, numpy as np\n"
                               "times = []\n"
                               "for _ in range(3):\n"
                               "    t = time.perf_counter()\n"
                               "    a = np.fromfile(sys.argv[1], dtype='<u2')\n"
                               "    lo, hi = a.min(), a.max()\n"
                               "    times.append(time.perf_counter() - t)\n"
                               "    del a\n"
                               "print('fromfile_min_max', sorted(times)[1])\n";
    const std::string data = (icsPair().parent_path() / "stack.ids").string();
    std::vector<uint8_t> pixels;
    icsDecodeSeconds(icsPair(), pixels);
    std::vector<double> ours, reference, floors, decodes;
    bool oursFirst = true;
    for (auto _ : state) {
        floors.push_back(storeFloor(512, 512, 64, MM_16_BIT_GREY, 2));
        decodes.push_back(icsDecodeSeconds(icsPair(), pixels));
        double numpy = -1;
        const auto runNumpy = [&] {
            const auto timings = bench_support::PythonTimings(script, {data});
            const auto found = timings.find("fromfile_min_max");
            numpy = found == timings.end() ? -1 : found->second;
        };
        if (!oursFirst)
            runNumpy();
        std::vector<double> mine;
        for (int k = 0; k < 3; ++k) {
            MM_IMAGE_HANDLE image = 0;
            mine.push_back(bench_support::SecondsOf([&] { image = ReadICS(icsPair().c_str()); }));
            if (!image) {
                state.SkipWithError("ReadICS failed");
                return;
            }
            MM_DeleteImage(image);
        }
        if (oursFirst)
            runNumpy();
        oursFirst = !oursFirst;
        if (numpy < 0) {
            state.SkipWithError("no numpy");
            return;
        }
        ours.push_back(bench_support::Median(mine));
        reference.push_back(numpy);
    }
    const auto shares = [&](const std::vector<double>& times) {
        std::vector<double> r(times.size());
        for (size_t i = 0; i < times.size(); ++i)
            r[i] = reference[i] / times[i];
        return bench_support::Median(r);
    };
    state.counters["x_numpy"] = shares(ours);
    state.counters["numpy_x_store_floor"] = shares(floors);
    state.counters["numpy_x_without_store"] = shares(decodes);
    state.counters["ours_ms"] = 1e3 * bench_support::Median(ours);
    state.counters["numpy_ms"] = 1e3 * bench_support::Median(reference);
    state.counters["floor_ms"] = 1e3 * bench_support::Median(floors);
}

// Pairs per benchmark: enough that the median stands still between runs.
constexpr int kRounds = 21;

BENCHMARK(BM_DecodeJPEG)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJPEG)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJPEG)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadICS)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace jpegicsbench

BENCHMARK_MAIN();
