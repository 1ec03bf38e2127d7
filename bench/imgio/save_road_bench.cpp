// The save road's whole-image TIFF save (FM_WriteImage, save type 7: the
// estimate, free space, the size limit's split decision and one file)
// against WriteNDTIF of the same 2048 x 2048 x 64 16-bit image in the same
// run. Target: road_over_WriteNDTIF <= 1.05 (road time / WriteNDTIF time).
// The two take turns at going first. TARVINE_BENCH_PLANES sets the number
// of planes.
#include "imgio/imgio.h"
#include "platform/registry.h"
#include "platform/winreg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSide = 2048;

uint32_t benchPlanes() {
    const char* p = std::getenv("TARVINE_BENCH_PLANES");
    return p ? static_cast<uint32_t>(std::max(1, std::atoi(p))) : 64;
}

std::atomic<int> g_saveBenchAllocated{0};

// A private store and settings folder under a temporary folder, with one
// 16-bit image of smooth, noisy planes along "z".
struct SaveBenchStore {
    fs::path root;
    MM_IMAGE_HANDLE image = 0;

    SaveBenchStore() {
        char pattern[] = "/tmp/imgio-save-bench-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* sub : {"registry", "shm", "store", "home", "common", "out"}) {
            fs::create_directories(root / sub);
            fs::permissions(root / sub, fs::perms::owner_all, fs::perm_options::replace);
        }
        setenv("TARVINE_REGISTRY_ROOT", (root / "registry").c_str(), 1);
        setenv("TARVINE_SHM_DIR", (root / "shm").c_str(), 1);
        setenv("TARVINE_COMMON_APPDATA", (root / "common").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        namespace reg = platform::registry;
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        reg::CreateKey(reg::Hive::LocalMachine, key);
        reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage",
                      reg::Value::String((root / "store").string() + "/"));
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            ++g_saveBenchAllocated;
            return 0;
        });
        if (MM_Initialise() != 1)
            return;
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = sizes.Position[1] = kSide;
        sizes.Position[2] = benchPlanes();
        image = MM_CreateNDIM(sizes, MM_16_BIT_GREY, 1);
        for (int i = 0; i < 120000 && g_saveBenchAllocated == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    ~SaveBenchStore() {
        MM_DeleteAllImages();
        MM_Uninitialise();
        std::error_code ignored;
        fs::remove_all(root, ignored);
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
    const fs::path roadFile = store.root / "out" / "road.tif";
    const fs::path directFile = store.root / "out" / "direct.tif";
    MM_NDROI whole{};
    MM_VECTOR sizes{};
    MM_InitBoundaries(store.image, &sizes, &whole);
    double road = 0, direct = 0;
    bool roadFirst = true;
    for (auto _ : state) {
        const auto viaRoad = [&] {
            FM_FILE_RECORD record{};
            std::strncpy(record.FileName, roadFile.c_str(), sizeof record.FileName - 1);
            record.SaveExt = FM_SAVE_TIF;
            if (FM_WriteImage(&record, store.image) != 1)
                state.SkipWithError("FM_WriteImage failed");
        };
        const auto viaWriter = [&] {
            if (WriteNDTIF(directFile.c_str(), store.image, &whole, 0) != 1)
                state.SkipWithError("WriteNDTIF failed");
        };
        if (roadFirst) {
            road += saveBenchSeconds(viaRoad);
            direct += saveBenchSeconds(viaWriter);
        } else {
            direct += saveBenchSeconds(viaWriter);
            road += saveBenchSeconds(viaRoad);
        }
        roadFirst = !roadFirst;
        fs::remove(roadFile);
        fs::remove(directFile);
    }
    state.counters["road_over_WriteNDTIF"] = road / direct;
    state.counters["road_MBps"] = double(state.iterations()) * double(MM_GetLeafSize(store.image)) *
                                  sizes.Position[2] / road / 1e6;
}
BENCHMARK(BM_WriteImageTifAgainstWriteNDTIF)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
