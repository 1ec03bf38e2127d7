// The cost of a cached MM_Lock/MM_Unlock pair against an uncontended pthread
// mutex lock/unlock pair measured in the same run. Target: the ratio
// ("ratio_to_pthread_pair") stays at or below 20.
//
// The reference is measured while the store is open: glibc skips the atomic
// operations of a mutex while a process has a single thread, and a process
// that uses the store always runs the store's threads.
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path g_root;

double pthreadPairNanoseconds() {
    static double cached = [] {
        pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
        constexpr int kPairs = 2000000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPairs; ++i) {
            pthread_mutex_lock(&m);
            benchmark::ClobberMemory();
            pthread_mutex_unlock(&m);
        }
        std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
        return d.count() / kPairs;
    }();
    return cached;
}

// Points the store at a folder (disk store) or at none (tmpfs store) through
// the registry files, then reopens it.
void useStore(bool disk) {
    MM_Uninitialise();
    fs::path key = g_root / "registry/HKLM/Software/Tarvine/DU50/Default";
    fs::create_directories(key);
    fs::remove(key / "DiskImage.sz");
    if (disk)
        std::ofstream(key / "DiskImage.sz") << (g_root / "store").string() + "/";
    MM_Initialise();
}

void BM_PthreadMutexPair(benchmark::State& state) {
    useStore(false);
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        pthread_mutex_lock(&m);
        benchmark::ClobberMemory();
        pthread_mutex_unlock(&m);
    }
}

void BM_CachedLockUnlock(benchmark::State& state) {
    useStore(state.range(0) != 0);
    MM_HANDLE block = MM_Alloc(1 << 20, MM_EXTENDED_TAG);
    if (!block || !MM_Lock(block, 0) || !MM_Unlock(block, MM_UNLOCK_READ)) {
        state.SkipWithError("no block");
        return;
    }
    double reference = pthreadPairNanoseconds();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        void* p = MM_Lock(block, 0);
        benchmark::DoNotOptimize(p);
        MM_Unlock(block, MM_UNLOCK_READ);
    }
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
    double perPair = d.count() / static_cast<double>(state.iterations());
    state.counters["pthread_pair_ns"] = reference;
    state.counters["ratio_to_pthread_pair"] = perPair / reference;
    MM_Free(block);
}
BENCHMARK(BM_PthreadMutexPair);
BENCHMARK(BM_CachedLockUnlock)->Arg(0)->Arg(1)->ArgName("disk");

} // namespace

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/imagestore-bench-XXXXXX";
    g_root = mkdtemp(tmpl);
    setenv("TARVINE_REGISTRY_ROOT", (g_root / "registry").c_str(), 1);
    setenv("TARVINE_SHM_DIR", (g_root / "shm").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MM_Uninitialise();
    std::error_code ec;
    fs::remove_all(g_root, ec);
    return 0;
}
