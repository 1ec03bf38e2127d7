// Copying a 512 x 512 x 2-byte image of 1000 leaves against memcpy of the
// same bytes, and the time its creation takes to return.
#include "image_access.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSide = 512;
constexpr uint32_t kLeaves = 1000;
constexpr size_t kLeafBytes = size_t(kSide) * kSide * 2;

// A private sandbox for the store: registry, shared memory and data folders.
struct Sandbox {
    Sandbox() {
        char pattern[] = "/tmp/imagestore_bench_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* var : {"TARVINE_REGISTRY_ROOT", "TARVINE_SHM_DIR", "XDG_DATA_HOME",
                                "XDG_CONFIG_HOME", "TARVINE_COMMON_APPDATA", "HOME"}) {
            std::string dir = root + "/" + var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        imagestore::leafAllocationPause = [] {};
    }
    ~Sandbox() {
        MM_Uninitialise();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

MM_IMAGE_HANDLE filledSource() {
    sandbox();
    static MM_IMAGE_HANDLE source = 0;
    if (source)
        return source;
    source = MM_CreateStack(kSide, kSide, kLeaves, MM_16_BIT_GREY, 0);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        MM_VECTOR p{};
        p.Position[2] = z;
        MM_HANDLE leaf = MM_GetData(source, p);
        auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
        std::memset(data, int(z), kLeafBytes);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER);
    }
    return source;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(kLeafBytes * 100, 1), to(kLeafBytes * 100, 0);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 10 * int64_t(from.size()));
}

void BM_CopyImage(benchmark::State& state) {
    MM_IMAGE_HANDLE source = filledSource();
    for (auto _ : state) {
        MM_IMAGE_HANDLE copy = MM_CopyImage(source);
        if (!copy)
            state.SkipWithError("copy failed");
        state.PauseTiming();
        imagestore::discardImage(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLeafBytes) * kLeaves);
}

void BM_CreateReturns(benchmark::State& state) {
    sandbox();
    for (auto _ : state) {
        MM_IMAGE_HANDLE image = MM_CreateStack(kSide, kSide, kLeaves, MM_16_BIT_GREY, 0);
        if (!image)
            state.SkipWithError("creation failed");
        state.PauseTiming();
        imagestore::stopAllocation(image);
        for (int i = 0; i < 2000 && MM_IsValidImageHandle(image) &&
                        imagestore::allocationRunning(image, nullptr);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        imagestore::discardImage(image);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CreateReturns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
