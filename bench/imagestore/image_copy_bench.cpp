// Copying a 512 x 512 x 2-byte image of 1000 leaves (MM_CopyImage) against
// memcpy of the same bytes, and the time its creation takes to return.
//
// Targets: the copy runs at 40% or more of the memcpy bandwidth measured in
// the same run (counter `memcpy_ratio`); MM_CreateStack of that image returns
// within 100 ms (the leaves are made afterwards by the allocation thread,
// whose whole run the counter `allocation_ms` shows).
//
// Each store is measured as the product runs it: the leaves are paced by the
// allocation thread's own pause, so the copy makes most leaves on demand.
// "paging" is the store without folder (its files on tmpfs), "disk" a store
// folder on this machine's disk, where every copied leaf is also written back
// to the disk before the copy returns (the copy unlocks leaves as written now).
// The memcpy reference copies the same number of bytes, leaf by leaf, between
// two buffers whose pages are already in memory.
//
// BM_FileCopyFloor shows what one thread of the kernel's copy reaches: the
// same leaves copied between plain files of the store's folder, into new
// pages of the page cache (and, in the disk store, onto the disk). The
// store's copy moves its leaves that way on up to 8 threads at once, so on
// tmpfs it passes that floor: on an 8-core machine, 0.43-0.48 of memcpy
// while it is quiet (under 0.4 while other builds load it), where one
// thread's floor gives 0.12-0.17. In the disk store the disk's bandwidth
// bounds it (0.025-0.045).
#include "image_access.h"
#include "imagestore/imagestore.h"
#include "settings_registry.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kSide = 512;
constexpr uint32_t kLeaves = 1000;
constexpr size_t kLeafBytes = size_t(kSide) * kSide * 2;
constexpr size_t kImageBytes = kLeafBytes * kLeaves;
const std::string kProfileKey = "Software\\Tarvine\\DU50\\Default";

enum StoreKind { Paging = 0, Disk = 1 };

// A private sandbox for the store: registry and data folders in a temporary
// folder, the store's shared files on tmpfs as in the product.
struct Sandbox {
    Sandbox() {
        char pattern[] = "/tmp/imagestore_bench_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* var : {"TARVINE_REGISTRY_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                "TARVINE_COMMON_APPDATA", "HOME"}) {
            std::string dir = root + "/" + var;
            std::filesystem::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        char shmPattern[] = "/dev/shm/imagestore_bench_XXXXXX";
        const char* made =
            std::filesystem::is_directory("/dev/shm") ? mkdtemp(shmPattern) : nullptr;
        shm = made ? made : root + "/shm";
        std::filesystem::create_directories(shm);
        setenv("TARVINE_SHM_DIR", shm.c_str(), 1);
        std::filesystem::create_directories(root + "/store");
    }
    ~Sandbox() {
        MM_Uninitialise();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        std::filesystem::remove_all(shm, ec);
    }
    // Opens the store of the kind (closing the other one).
    void use(StoreKind kind) {
        if (kind == current)
            return;
        MM_Uninitialise();
        source = 0;
        auto& r = imagestore::settingsRegistry();
        r.createKey(imagestore::RegRoot::LocalMachine, kProfileKey, nullptr);
        if (kind == Disk) {
            r.writeText(imagestore::RegRoot::LocalMachine, kProfileKey, "DiskImage",
                        root + "/store/");
            r.writeNumber(imagestore::RegRoot::LocalMachine, kProfileKey, "Shared", 1);
        } else {
            r.deleteValue(imagestore::RegRoot::LocalMachine, kProfileKey, "DiskImage");
        }
        imagestore::store().profileChosen = false;
        current = kind;
    }
    std::string root, shm;
    int current = -1;
    MM_IMAGE_HANDLE source = 0;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

// Waits until the image's allocation thread has made every leaf.
void waitForLeaves(MM_IMAGE_HANDLE image) {
    while (imagestore::allocationRunning(image, nullptr))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MM_IMAGE_HANDLE filledSource(StoreKind kind) {
    Sandbox& box = sandbox();
    box.use(kind);
    if (box.source)
        return box.source;
    MM_IMAGE_HANDLE source = MM_CreateStack(kSide, kSide, kLeaves, MM_16_BIT_GREY, 0);
    std::vector<uint8_t> plane(kLeafBytes);
    for (uint32_t z = 0; z < kLeaves && source; ++z) {
        std::memset(plane.data(), int(z), plane.size());
        MM_VECTOR p{};
        p.Position[2] = z;
        if (!MM_WriteBufferToLeaf(source, p, plane.data(), uint32_t(plane.size())))
            source = 0;
    }
    if (source)
        waitForLeaves(source);
    box.source = source;
    return source;
}

// Seconds memcpy takes for the bytes of one image, leaf by leaf (the best of
// a few runs, so that a busy moment of the machine does not flatter the copy).
double memcpySeconds() {
    static double seconds = [] {
        std::vector<uint8_t> from(kImageBytes, 1), to(kImageBytes, 0);
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            auto start = Clock::now();
            for (uint32_t leaf = 0; leaf < kLeaves; ++leaf)
                std::memcpy(to.data() + leaf * kLeafBytes, from.data() + leaf * kLeafBytes,
                            kLeafBytes);
            benchmark::ClobberMemory();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

void BM_Memcpy(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(memcpySeconds());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
}

void BM_CopyImage(benchmark::State& state) {
    const auto kind = static_cast<StoreKind>(state.range(0));
    MM_IMAGE_HANDLE source = filledSource(kind);
    if (!source) {
        state.SkipWithError("source image could not be made");
        return;
    }
    const double reference = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        MM_IMAGE_HANDLE copy = MM_CopyImage(source);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        if (!copy) {
            state.SkipWithError("copy failed");
            break;
        }
        waitForLeaves(copy);
        MM_DeleteImage(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
    if (state.iterations() > 0)
        state.counters["memcpy_ratio"] = reference / (total / double(state.iterations()));
}

// One thread's floor: the same leaves copied by the kernel between plain
// files in the store's own folder (each leaf in a new file, and
// written back to the disk in the disk store, as the store's copy does).
void BM_FileCopyFloor(benchmark::State& state) {
    const auto kind = static_cast<StoreKind>(state.range(0));
    Sandbox& box = sandbox();
    const std::string folder = (kind == Disk ? box.root + "/store" : box.shm) + "/floor/";
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> plane(kLeafBytes, 7);
    for (uint32_t leaf = 0; leaf < kLeaves; ++leaf) {
        int fd =
            open((folder + "s" + std::to_string(leaf)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || pwrite(fd, plane.data(), plane.size(), 0) != ssize_t(plane.size()))
            state.SkipWithError("source files could not be written");
        if (fd >= 0)
            close(fd);
    }
    const double reference = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (uint32_t leaf = 0; leaf < kLeaves; ++leaf) {
            int in = open((folder + "s" + std::to_string(leaf)).c_str(), O_RDONLY);
            int out = open((folder + "d" + std::to_string(leaf)).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
            loff_t a = 0, b = 0;
            size_t left = kLeafBytes;
            while (in >= 0 && out >= 0 && left > 0) {
                ssize_t n = copy_file_range(in, &a, out, &b, left, 0);
                if (n <= 0)
                    break;
                left -= size_t(n);
            }
            if (kind == Disk && out >= 0)
                fdatasync(out);
            if (in >= 0)
                close(in);
            if (out >= 0)
                close(out);
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        for (uint32_t leaf = 0; leaf < kLeaves; ++leaf)
            unlink((folder + "d" + std::to_string(leaf)).c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kImageBytes));
    if (state.iterations() > 0)
        state.counters["memcpy_ratio"] = reference / (total / double(state.iterations()));
}

void BM_CreateReturns(benchmark::State& state) {
    const auto kind = static_cast<StoreKind>(state.range(0));
    sandbox().use(kind);
    double allocation = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        MM_IMAGE_HANDLE image = MM_CreateStack(kSide, kSide, kLeaves, MM_16_BIT_GREY, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!image) {
            state.SkipWithError("creation failed");
            break;
        }
        waitForLeaves(image);
        allocation += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        MM_DeleteImage(image);
    }
    if (state.iterations() > 0)
        state.counters["allocation_ms"] = allocation / double(state.iterations());
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CopyImage)
    ->ArgName("disk")
    ->Arg(Paging)
    ->Arg(Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_FileCopyFloor)
    ->ArgName("disk")
    ->Arg(Paging)
    ->Arg(Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_CreateReturns)
    ->ArgName("disk")
    ->Arg(Paging)
    ->Arg(Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

BENCHMARK_MAIN();
