// Deleting a 10 000-leaf image of a disk store: the call returns once the
// image is out of the tables and its folder renamed; a background thread
// removes the files. Target: 200 ms. The reference, measured in the same
// run, removes a folder of as many files at once, as a deletion without the
// background thread would have to.
#include "image_access.h"
#include "imagestore/imagestore.h"
#include "settings_registry.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLeaves = 10000;
constexpr uint32_t kSide = 16;

// A private sandbox for the store (registry, shared memory and data
// folders) with a disk store in it.
struct Sandbox {
    Sandbox() {
        char pattern[] = "/tmp/imagestore_delete_bench_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* var : {"TARVINE_REGISTRY_ROOT", "TARVINE_SHM_DIR", "XDG_DATA_HOME",
                                "XDG_CONFIG_HOME", "TARVINE_COMMON_APPDATA", "HOME"}) {
            std::string dir = root + "/" + var;
            fs::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        auto& r = imagestore::settingsRegistry();
        r.createKey(imagestore::RegRoot::LocalMachine, key, nullptr);
        r.writeText(imagestore::RegRoot::LocalMachine, key, "DiskImage", root + "/store/");
        r.writeNumber(imagestore::RegRoot::LocalMachine, key, "Shared", 1);
        imagestore::leafAllocationPause = [] {};
    }
    ~Sandbox() {
        MM_Uninitialise();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// A listed image whose leaves all exist.
MM_IMAGE_HANDLE madeImage() {
    MM_IMAGE_HANDLE image = MM_CreateStack(kSide, kSide, kLeaves, MM_8_BIT_GREY, 0);
    while (image && imagestore::allocationRunning(image, nullptr))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return image;
}

// Times only the deletion calls: making the image and the background
// removal of its folder are outside the measurement.
void timeDeletions(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MM_IMAGE_HANDLE image = madeImage();
        if (!image)
            state.SkipWithError("creation failed");
        state.ResumeTiming();
        if (MM_DeleteImage(image) != 1)
            state.SkipWithError("deletion failed");
        state.PauseTiming();
        imagestore::waitForFolderDeletions();
        state.ResumeTiming();
    }
}

void BM_DeleteImage(benchmark::State& state) {
    sandbox();
    timeDeletions(state);
    state.counters["leaves"] = kLeaves;
}

// The same with a view of another 10 000-leaf image in the list: the search
// for the deleted image's views reads every leaf record of the view.
void BM_DeleteImageBesideAView(benchmark::State& state) {
    sandbox();
    MM_IMAGE_HANDLE other = madeImage();
    MM_VECTOR sizes{};
    MM_NDROI range{};
    MM_InitBoundaries(other, &sizes, &range);
    MM_IMAGE_HANDLE view = MM_CreateNDSelector(other, &range, 1);
    if (!other || !view)
        state.SkipWithError("view could not be made");
    timeDeletions(state);
    MM_DeleteImage(view);
    MM_DeleteImage(other);
    imagestore::waitForFolderDeletions();
    state.counters["leaves"] = kLeaves;
}

void BM_RemoveFolderReference(benchmark::State& state) {
    const fs::path folder = fs::path(sandbox().root) / "reference";
    const std::string bytes(kSide * kSide, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < kLeaves; ++i) {
            fs::path group = folder / ("Leaves" + std::to_string(i / 4096));
            if (i % 4096 == 0)
                fs::create_directories(group);
            std::ofstream(group / ("leaf" + std::to_string(i))) << bytes;
        }
        state.ResumeTiming();
        fs::remove_all(folder);
    }
    state.counters["leaves"] = kLeaves;
}

} // namespace

BENCHMARK(BM_DeleteImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DeleteImageBesideAView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RemoveFolderReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
