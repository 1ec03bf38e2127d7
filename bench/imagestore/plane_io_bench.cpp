// Plane throughput of the image store: every plane of a 2048 x 2048 x 100
// 16-bit image (800 MiB) written through MM_WriteBufferToLeaf and read back
// through MM_ReadBufferFromLeaf, in the store without folder (its files on
// tmpfs) and in a disk store, each against a reference in the same run:
// numpy writing and reading the same bytes as one file on the same tmpfs,
// and `dd conv=fdatasync` writing them to the store's disk.
// Targets (counter "ratio"): tmpfs write 3, disk write 2, reads 2.
// TARVINE_BENCH_PLANES sets another plane count for quick runs.
#include "image_access.h"
#include "imagestore/imagestore.h"
#include "settings_registry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr uint32_t kSide = 2048;
constexpr size_t kPlaneBytes = size_t(kSide) * kSide * 2;
const std::string kProfileKey = "Software\\Tarvine\\DU50\\Default";

double Best(int runs, const std::function<double()>& once) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, once());
    return best;
}

// Wall seconds of a command, its output thrown away.
double RunQuiet(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? std::chrono::duration<double>(Clock::now() - start).count() : 1e30;
}

uint32_t Planes() {
    const char* env = std::getenv("TARVINE_BENCH_PLANES");
    return env ? uint32_t(std::max(1L, std::strtol(env, nullptr, 10))) : 100;
}

enum StoreKind { Paging = 0, Disk = 1 };

// The store's registry, data and shared folders in temporary folders; the
// shared files on tmpfs as in the product, the disk store beside this
// benchmark's other files on the disk.
struct Sandbox {
    Sandbox() {
        char pattern[] = "/var/tmp/plane_io_bench_XXXXXX";
        root = mkdtemp(pattern);
        for (const char* var : {"TARVINE_REGISTRY_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                "TARVINE_COMMON_APPDATA", "HOME"}) {
            const std::string dir = root + "/" + var;
            fs::create_directories(dir);
            setenv(var, dir.c_str(), 1);
        }
        char shmPattern[] = "/dev/shm/plane_io_bench_XXXXXX";
        const char* made = fs::is_directory("/dev/shm") ? mkdtemp(shmPattern) : nullptr;
        shm = made ? made : root + "/shm";
        fs::create_directories(shm);
        setenv("TARVINE_SHM_DIR", shm.c_str(), 1);
        fs::create_directories(root + "/store");
    }
    ~Sandbox() {
        MM_Uninitialise();
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::remove_all(shm, ec);
    }
    void use(StoreKind kind) {
        if (kind == current)
            return;
        MM_Uninitialise();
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
    // Where the reference writes its file: the store's own medium.
    std::string referenceFolder(StoreKind kind) const {
        return kind == Disk ? root + "/store" : shm;
    }
    std::string root, shm;
    int current = -1;
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

void waitForLeaves(MM_IMAGE_HANDLE image) {
    while (imagestore::allocationRunning(image, nullptr))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Seconds of the Python snippet's own timing (interpreter start excluded).
double PythonSeconds(const std::string& code) {
    const std::string command = "/usr/bin/python3 -c '" + code + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double seconds = -1;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &seconds) != 1)
        return -1;
    return seconds;
}

std::string NumpyPrelude() {
    return "import numpy as np, time, os; n=" + std::to_string(Planes()) +
           "; a=np.full((n,2048,2048),7,dtype=np.uint16); ";
}

double NumpyWriteSeconds(const std::string& file) {
    return Best(3, [&] {
        return PythonSeconds(NumpyPrelude() + "t=time.perf_counter(); a.tofile(\"" + file +
                             "\"); print(time.perf_counter()-t); os.remove(\"" + file + "\")");
    });
}

double NumpyReadSeconds(const std::string& file) {
    return Best(3, [&] {
        return PythonSeconds(NumpyPrelude() + "a.tofile(\"" + file +
                             "\"); t=time.perf_counter(); b=np.fromfile(\"" + file +
                             "\",dtype=np.uint16); print(time.perf_counter()-t); os.remove(\"" +
                             file + "\")");
    });
}

double DdSeconds(const std::string& file) {
    const std::string count = std::to_string(Planes());
    return Best(3, [&] {
        const double s = RunQuiet({"dd", "if=/dev/zero", "of=" + file, "bs=8M", "count=" + count,
                                   "conv=fdatasync", "status=none"});
        fs::remove(file);
        return s;
    });
}

struct Timing {
    double write = 1e30, read = 1e30;
};

// Writes every plane of a new image, then reads them all back; the best of
// the runs for each. The leaves are made by the allocation thread before
// the clock starts.
Timing StoreTimes(StoreKind kind, int runs) {
    sandbox().use(kind);
    std::vector<uint8_t> plane(kPlaneBytes, 7), back(kPlaneBytes);
    Timing t;
    for (int run = 0; run < runs; ++run) {
        MM_IMAGE_HANDLE image = MM_CreateStack(kSide, kSide, Planes(), MM_16_BIT_GREY, 0);
        if (!image)
            return {};
        waitForLeaves(image);
        MM_VECTOR p{};
        auto start = Clock::now();
        for (uint32_t z = 0; z < Planes(); ++z) {
            p.Position[2] = z;
            if (!MM_WriteBufferToLeaf(image, p, plane.data(), uint32_t(plane.size())))
                return {};
        }
        t.write = std::min(t.write, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        for (uint32_t z = 0; z < Planes(); ++z) {
            p.Position[2] = z;
            if (!MM_ReadBufferFromLeaf(image, p, back.data(), uint32_t(back.size())))
                return {};
        }
        benchmark::DoNotOptimize(back.data());
        t.read = std::min(t.read, std::chrono::duration<double>(Clock::now() - start).count());
        MM_DeleteImage(image);
    }
    return t;
}

void Report(benchmark::State& state, double ours, double reference, double target) {
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["reference_ms"] = reference * 1e3;
    state.counters["ratio"] = ours / reference;
    state.counters["target"] = target;
}

void BM_WritePlanes(benchmark::State& state) {
    const auto kind = static_cast<StoreKind>(state.range(0));
    Timing t;
    for (auto _ : state)
        t = StoreTimes(kind, 3);
    if (t.write >= 1e30) {
        state.SkipWithError("the image could not be written");
        return;
    }
    const std::string file = sandbox().referenceFolder(kind) + "/reference.raw";
    const double reference = kind == Disk ? DdSeconds(file) : NumpyWriteSeconds(file);
    Report(state, t.write, reference, kind == Disk ? 2.0 : 3.0);
}
BENCHMARK(BM_WritePlanes)->Arg(Paging)->Arg(Disk)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadPlanes(benchmark::State& state) {
    const auto kind = static_cast<StoreKind>(state.range(0));
    Timing t;
    for (auto _ : state)
        t = StoreTimes(kind, 3);
    if (t.read >= 1e30) {
        state.SkipWithError("the image could not be read");
        return;
    }
    const std::string file = sandbox().referenceFolder(kind) + "/reference.raw";
    Report(state, t.read, NumpyReadSeconds(file), 2.0);
}
BENCHMARK(BM_ReadPlanes)->Arg(Paging)->Arg(Disk)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
