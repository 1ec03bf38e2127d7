// Multi-Load and the Z series import of 200 files of 512x512 16-bit
// uncompressed TIFF, against tifffile.imread of the same list timed in the
// same run (the ratio is the reference's time over ours: 1.0 or more is
// at least as fast).
#include "multi_load.h"

#include "bench_store.h"
#include "python_timings.h"

#include "imgio/imgio.h"
#include "imgio/imgio_series.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSeriesBenchFiles = 200;
constexpr uint32_t kSeriesBenchSide = 512;

const char* const kSeriesBenchReference = R"(
import sys, time, glob
import numpy as np
import tifffile
files = sorted(glob.glob(sys.argv[1] + '/plane*.tif'))
best = None
for _ in range(2):
    start = time.perf_counter()
    stack = np.stack([tifffile.imread(f) for f in files])
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
assert stack.shape == (len(files), 512, 512)
print('imread', best)
)";

// The store and the folder of files, made once for the program.
struct SeriesBenchData {
    bench_support::PrivateStore store{"series-bench"};
    fs::path folder;
    double reference = -1;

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
        for (uint32_t i = 0; i < kSeriesBenchFiles; ++i) {
            std::fill(plane.begin(), plane.end(), static_cast<uint16_t>(i * 37));
            MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(),
                                 static_cast<uint32_t>(plane.size() * 2));
            char name[32];
            std::snprintf(name, sizeof name, "plane%04u.tif", i + 1);
            WriteTIF((folder / name).c_str(), image);
        }
        MM_DeleteImage(image);
        reference = bench_support::PythonTiming(kSeriesBenchReference, "imread", {folder.string()});
    }
};

SeriesBenchData& seriesBenchData() {
    static SeriesBenchData data;
    return data;
}

template <class Build> void seriesBenchRun(benchmark::State& state, Build build) {
    SeriesBenchData& data = seriesBenchData();
    if (!data.store.ready() || data.reference <= 0) {
        state.SkipWithError("no store or no tifffile reference");
        return;
    }
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const MM_IMAGE_HANDLE image = build(data);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (image == 0 || MM_GetSize(image, 2) != kSeriesBenchFiles) {
            state.SkipWithError("the series was not built");
            return;
        }
        MM_DeleteImage(image);
        best = std::min(best, took);
        state.SetIterationTime(took);
    }
    state.counters["ours_s"] = best;
    state.counters["tifffile_s"] = data.reference;
    state.counters["ratio"] = data.reference / best;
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

BENCHMARK(BM_MultiLoad)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportZ)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
