// The TIFF engine's strip coding against libtiff in the same run: a stack
// of 16-bit planes (2048 x 2048 x 64 by default) in strips of 8 KiB,
// uncompressed and LZW with differencing, written and read by both, and
// LZW without differencing read by both. Each benchmark times both sides
// and prints the engine's throughput ratio (libtiff time / engine time;
// above 1 the engine is faster). The two sides take turns at going first
// (and, reading, plane by plane).
// TARVINE_BENCH_PLANES sets the number of planes.
#include "tiff_engine.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 2048, kHeight = 2048, kRowsPerStrip = 2;

uint32_t planes() {
    const char* p = std::getenv("TARVINE_BENCH_PLANES");
    return p ? static_cast<uint32_t>(std::max(1, std::atoi(p))) : 64;
}

// Smooth 16-bit data with some noise: what a microscope plane looks like to
// a coder.
const std::vector<uint16_t>& plane() {
    static const std::vector<uint16_t> p = [] {
        std::vector<uint16_t> v(static_cast<size_t>(kWidth) * kHeight);
        uint32_t seed = 12345;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                v[size_t{y} * kWidth + x] =
                    static_cast<uint16_t>(1000 + (x + y) * 4 + ((seed >> 16) & 0x3F));
            }
        return v;
    }();
    return p;
}

fs::path scratch(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("imgio_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir / name;
}

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void engineWrite(const fs::path& path, bool lzw) {
    imgio::TifHandle* h = imgio::TIFCreate(path.c_str(), 1);
    const auto& p = plane();
    for (uint32_t z = 0; z < planes(); ++z) {
        imgio::TIFSetTag(h, 254, z == 0 ? 0 : 2);
        imgio::TIFSetTag(h, 256, kWidth);
        imgio::TIFSetTag(h, 257, kHeight);
        imgio::TIFSetTag(h, 258, 16);
        imgio::TIFSetTag(h, 277, 1u);
        imgio::TIFSetTag(h, 284, 1);
        imgio::TIFSetTag(h, 278, kRowsPerStrip);
        imgio::TIFSetTag(h, 262, 1);
        imgio::TIFSetTag(h, 259, lzw ? 5 : 1);
        imgio::TIFSetTag(h, 317, lzw ? 2 : 1);
        imgio::TIFWriteCheck(*h);
        imgio::TIFWriteDirectory(*h);
        for (uint32_t r = 0; r < kHeight; ++r)
            imgio::TIFWriteScanline(
                *h, reinterpret_cast<const uint8_t*>(p.data() + size_t{r} * kWidth), r, 0);
        imgio::TIFRewriteStripTables(*h);
        imgio::TIFFreeWrittenFields(*h);
        h->flags &= static_cast<uint16_t>(~imgio::kTifDirectoryChanged);
    }
    imgio::TIFClose(h);
}

void libtiffWrite(const fs::path& path, bool lzw, bool predictor = true) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    std::vector<uint16_t> row(kWidth);
    const auto& p = plane();
    for (uint32_t z = 0; z < planes(); ++z) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, z == 0 ? 0 : FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
        if (lzw && predictor)
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        for (uint32_t r = 0; r < kHeight; ++r) {
            // libtiff differences the row it is given: hand it a copy, as
            // the engine keeps the caller's row.
            std::copy_n(p.data() + size_t{r} * kWidth, kWidth, row.data());
            TIFFWriteScanline(t, row.data(), r, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

// The rows of the directory the handle is at, then on to the next one;
// false after the last.
bool engineReadPlane(imgio::TifHandle& h, uint64_t& sum) {
    std::vector<uint8_t> row(kWidth * 2);
    for (uint32_t r = 0; r < h.dir.imageLength; ++r) {
        imgio::TIFReadRow(h, row.data(), r, 0);
        sum += row[r % row.size()];
    }
    return imgio::TIFReadDirectory(h) != 0;
}

bool libtiffReadPlane(TIFF* t, uint64_t& sum) {
    std::vector<uint8_t> row(kWidth * 2);
    uint32_t length = 0;
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
    for (uint32_t r = 0; r < length; ++r) {
        TIFFReadScanline(t, row.data(), r, 0);
        sum += row[r % row.size()];
    }
    return TIFFReadDirectory(t) != 0;
}

void report(benchmark::State& state, double engine, double reference) {
    const double megabytes = double(planes()) * kWidth * kHeight * 2 / 1e6;
    state.counters["engine_MBps"] = megabytes / engine;
    state.counters["libtiff_MBps"] = megabytes / reference;
    state.counters["ratio"] = reference / engine;
}

void BM_Encode(benchmark::State& state) {
    const bool lzw = state.range(0) != 0;
    const fs::path ours = scratch("engine.tif"), theirs = scratch("libtiff.tif");
    double engine = 0, reference = 0;
    bool engineFirst = true;
    for (auto _ : state) {
        // The first writer of a round pays for the pages the previous round
        // left behind: take turns.
        // Old files go outside the timing: freeing their pages is no part
        // of writing.
        fs::remove(ours);
        fs::remove(theirs);
        for (int turn = 0; turn < 2; ++turn) {
            const auto a = Clock::now();
            if (engineFirst == (turn == 0))
                engineWrite(ours, lzw);
            else
                libtiffWrite(theirs, lzw);
            (engineFirst == (turn == 0) ? engine : reference) += seconds(a, Clock::now());
        }
        engineFirst = !engineFirst;
    }
    report(state, engine, reference);
    fs::remove_all(ours.parent_path());
}

// Both sides read the same file, taking turns plane by plane (and at going
// first), so that a change in the machine's load falls on both alike.
void decode(benchmark::State& state, bool lzw, bool predictor) {
    const fs::path file = scratch("input.tif");
    libtiffWrite(file, lzw, predictor);
    double engine = 0, reference = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        imgio::TifHandle* h = imgio::TIFOpen(file.c_str());
        engine += seconds(a, Clock::now());
        a = Clock::now();
        TIFF* t = TIFFOpen(file.c_str(), "r");
        reference += seconds(a, Clock::now());
        bool engineMore = true, libtiffMore = true;
        for (uint32_t z = 0; engineMore || libtiffMore; ++z) {
            for (int turn = 0; turn < 2; ++turn) {
                a = Clock::now();
                if ((z % 2 == 0) == (turn == 0)) {
                    engineMore = engineMore && engineReadPlane(*h, sum);
                    engine += seconds(a, Clock::now());
                } else {
                    libtiffMore = libtiffMore && libtiffReadPlane(t, sum);
                    reference += seconds(a, Clock::now());
                }
            }
        }
        a = Clock::now();
        imgio::TIFClose(h);
        engine += seconds(a, Clock::now());
        a = Clock::now();
        TIFFClose(t);
        reference += seconds(a, Clock::now());
    }
    benchmark::DoNotOptimize(sum);
    report(state, engine, reference);
    fs::remove_all(file.parent_path());
}

// Uncompressed, or LZW with differencing.
void BM_Decode(benchmark::State& state) {
    decode(state, state.range(0) != 0, true);
}

// LZW strips without differencing: the decoder alone.
void BM_DecodeLzwPlain(benchmark::State& state) {
    decode(state, true, false);
}

BENCHMARK(BM_Encode)->ArgName("lzw")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->ArgName("lzw")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLzwPlain)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
