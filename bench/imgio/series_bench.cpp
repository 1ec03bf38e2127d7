// Multi-Load and the Z series import of 200 files of 512x512 16-bit
// uncompressed TIFF, against tifffile.imread of the same list (stacked into
// one array) in the same run. The sides take turns round by round, the
// first side moving on each round; tifffile runs in a Python process kept
// beside this one. Every file is read once before the rounds, so both sides
// find the files in the page cache alike. The counter `ratio` is the median
// over the rounds of tifffile's time over ours (1.0 or more: at least as
// fast).
#include "multi_load.h"

#include "bench_store.h"
#include "in_turns.h"
#include "python_turns.h"
#include "rotating_turns.h"

#include "imgio/imgio.h"
#include "imgio/imgio_series.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeriesBenchFiles = 200;
constexpr uint32_t kSeriesBenchSide = 512;

// Rounds of turns: enough that the median ratio stays put under the load
// of a shared machine.
constexpr int kSeriesBenchRounds = 15;

// tifffile's side: the folder's files read in name order into one stack.
const char* const kSeriesBenchReference = R"PY(
import sys, glob
import numpy as np
import tifffile
files = sorted(glob.glob(sys.argv[1] + '/plane*.tif'))
def imread():
    stack = np.stack([tifffile.imread(f) for f in files])
    if stack.shape != (len(files), 512, 512):
        raise ValueError("wrong stack")
    return stack
rounds = {"imread": imread}
)PY";

// The store and the folder of files, made once for the program, every file
// read once so that both sides start from the page cache.
struct SeriesBenchData {
    bench_support::PrivateStore store{"series-bench"};
    fs::path folder;

    SeriesBenchData() {
        if (!store.ready())
            return;
        folder = store.root() / "files";
        fs::create_directories(folder);
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = kSeriesBenchSide;
        sizes.Position[1] = kSeriesBenchSide;
        const MM_IMAGE_HANDLE image = bench_support::PrivateStore::createND(sizes, MM_16_BIT_GREY);
        std::vector<uint16_t> plane(size_t{kSeriesBenchSide} * kSeriesBenchSide);
        std::vector<char> readBack(plane.size() * 2 + 4096);
        for (uint32_t i = 0; i < kSeriesBenchFiles; ++i) {
            std::fill(plane.begin(), plane.end(), static_cast<uint16_t>(i * 37));
            MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(),
                                 static_cast<uint32_t>(plane.size() * 2));
            char name[32];
            std::snprintf(name, sizeof name, "plane%04u.tif", i + 1);
            WriteTIF((folder / name).c_str(), image);
            std::ifstream(folder / name, std::ios::binary)
                .read(readBack.data(), std::streamsize(readBack.size()));
        }
        MM_DeleteImage(image);
    }
};

SeriesBenchData& seriesBenchData() {
    static SeriesBenchData data;
    return data;
}

// Ours (`build` gives the new image) and tifffile in rotating turns.
template <class Build> void seriesBenchRun(benchmark::State& state, Build build) {
    SeriesBenchData& data = seriesBenchData();
    if (!data.store.ready()) {
        state.SkipWithError("no store");
        return;
    }
    bench_support::PythonTurns tifffile(kSeriesBenchReference, {data.folder.string()});
    if (!tifffile.ready()) {
        state.SkipWithError("no tifffile reference");
        return;
    }
    MM_IMAGE_HANDLE image = 0;
    const std::vector<bench_support::TurnSide> sides = {
        [&] {
            const double seconds = bench_support::SecondsOf([&] { image = build(data); });
            return image != 0 && MM_GetSize(image, 2) == kSeriesBenchFiles ? seconds : -1.0;
        },
        [&] { return tifffile.time("imread"); }};
    const auto times = bench_support::RotatingTurns(state, sides, [&] {
        if (image)
            MM_DeleteImage(image);
        image = 0;
    });
    if (image)
        MM_DeleteImage(image);
    if (times.empty())
        return;
    state.counters["ours_ms"] = 1e3 * bench_support::Median(times[0]);
    state.counters["tifffile_ms"] = 1e3 * bench_support::Median(times[1]);
    state.counters["ratio"] = bench_support::MedianRatio(times[1], times[0]);
}
void BM_MultiLoad(benchmark::State& state) {
    seriesBenchRun(state, [](SeriesBenchData& data) {
        return imgio::MultiLoad((data.folder / "plane0001.tif").string());
    });
}

void BM_ImportZ(benchmark::State& state) {
    seriesBenchRun(state, [](SeriesBenchData& data) -> MM_IMAGE_HANDLE {
        auto request = std::make_unique<FM_IMPORT_REQUEST>();
        std::memset(request.get(), 0, sizeof *request);
        request->ZFlag = 1;
        std::snprintf(request->ImageName, sizeof request->ImageName, "bench");
        std::snprintf(request->Folder, sizeof request->Folder, "%s", data.folder.c_str());
        std::snprintf(request->Pattern, sizeof request->Pattern, "plane");
        std::snprintf(request->ZTag, sizeof request->ZTag, "plane");
        request->ZCount = 1;
        request->FirstZ = 1;
        return Import3rdPartyImage(request.get());
    });
}

} // namespace

BENCHMARK(BM_MultiLoad)->Iterations(kSeriesBenchRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportZ)->Iterations(kSeriesBenchRounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
