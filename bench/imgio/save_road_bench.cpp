// The save road's whole-image TIFF save (FM_WriteImage, save type 7: the
// estimate, free space, the size limit's split decision and one file)
// against WriteNDTIF of the same 2048 x 2048 x 64 16-bit image in the same
// run. Target: road_over_WriteNDTIF <= 1.05 (the median over the rounds
// of the road's time over WriteNDTIF's). The two take turns at going first.
// TARVINE_BENCH_PLANES sets the number of planes.
#include "bench_store.h"
#include "rotating_turns.h"

#include "imgio/imgio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSide = 2048;

uint32_t benchPlanes() {
    const char* p = std::getenv("TARVINE_BENCH_PLANES");
    return p ? static_cast<uint32_t>(std::max(1, std::atoi(p))) : 64;
}

// A private store and settings folder with one 16-bit image of smooth,
// noisy planes along "z". The store keeps its leaves in memory, so that its
// own write-back to disk does not compete with the two writers.
struct SaveBenchStore {
    bench_support::PrivateStore store{"imgio-save-bench"};
    fs::path out;
    MM_IMAGE_HANDLE image = 0;

    SaveBenchStore() {
        if (!store.ready())
            return;
        out = store.root() / "out";
        fs::create_directories(out);
        fs::create_directories(store.root() / "common");
        setenv("TARVINE_COMMON_APPDATA", (store.root() / "common").c_str(), 1);
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = kSide;
        sizes.Position[2] = benchPlanes();
        image = bench_support::PrivateStore::createND(sizes, MM_16_BIT_GREY);
        if (image == 0)
            return;
        MM_SetDimName(image, 2, "z");
        std::mt19937 random(5);
        std::vector<uint16_t> plane(size_t(kSide) * kSide);
        for (uint32_t p = 0; p < sizes.Position[2]; ++p) {
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = uint16_t(1000 + (i % kSide) + (i / kSide) + p * 7 + random() % 64);
            MM_VECTOR at{};
            at.Position[2] = p;
            MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size() * 2));
        }
    }
};

SaveBenchStore& saveBenchStore() {
    static SaveBenchStore store;
    return store;
}

template <class F> double saveBenchSeconds(F&& f) {
    const auto a = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void BM_WriteImageTifAgainstWriteNDTIF(benchmark::State& state) {
    SaveBenchStore& store = saveBenchStore();
    if (store.image == 0) {
        state.SkipWithError("no store image");
        return;
    }
    const fs::path roadFile = store.out / "road.tif";
    const fs::path directFile = store.out / "direct.tif";
    MM_NDROI whole{};
    MM_VECTOR sizes{};
    MM_InitBoundaries(store.image, &sizes, &whole);
    // Each file goes as soon as its time is taken, so that neither writer
    // meets the other's pages still waiting in the page cache.
    const auto sides = bench_support::RotatingTurns(
        state, {[&] {
                    FM_FILE_RECORD record{};
                    std::strncpy(record.FileName, roadFile.c_str(), sizeof record.FileName - 1);
                    record.SaveExt = FM_SAVE_TIF;
                    const double seconds = saveBenchSeconds(
                        [&] { record.SaveExt = FM_WriteImage(&record, store.image); });
                    fs::remove(roadFile);
                    return record.SaveExt == 1 ? seconds : -1.0;
                },
                [&] {
                    int32_t written = 0;
                    const double seconds = saveBenchSeconds(
                        [&] { written = WriteNDTIF(directFile.c_str(), store.image, &whole, 0); });
                    fs::remove(directFile);
                    return written == 1 ? seconds : -1.0;
                }});
    if (sides.empty())
        return;
    // The median of the rounds' ratios: the page cache's write-back, which
    // other programs share, lands on either side at random.
    state.counters["road_over_WriteNDTIF"] = bench_support::MedianRatio(sides[0], sides[1]);
    state.counters["road_MBps"] = double(MM_GetLeafSize(store.image)) * sizes.Position[2] /
                                  bench_support::Median(sides[0]) / 1e6;
}
// Rounds: enough that the median stands still between runs.
BENCHMARK(BM_WriteImageTifAgainstWriteNDTIF)->Iterations(41)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
