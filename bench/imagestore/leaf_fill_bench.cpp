// The floor every image reader stands on: a new 16-bit image is created and
// each of its leaves filled in turn through MM_Lock, a memcpy of a plane from
// a ready buffer and MM_Unlock ("written now"), until the store reports the
// image's leaves allocated. References in the same run: the same bytes
// copied into freshly allocated (untouched) memory, counter
// "vs_fresh_memcpy" (target 1.5 for the store without folder, 2 for the
// disk store), and numpy filling np.empty from a ready array ("vs_numpy");
// for the disk store also the same steps done on plain files of the
// system without the store ("vs_mapped_file_floor", see
// MappedFileFloorSeconds), which shows how much of the time is the store's.
// Arguments: store kind (0 without folder, its files on tmpfs; 1 disk
// store), image (0: 512 x 512 x 200, 1: 2048 x 2048 x 64).
//
// BM_WriteNewImage fills every leaf of a new image through
// MM_WriteBufferToLeaf from one reused plane buffer instead, the image made
// by MM_CreateStack (its leaves made by the allocation thread, or by the
// writer when it overtakes the thread) or by MM_CreateDefoliatedNDIM (no
// leaf made before it is written). Besides the references above, counter
// "ratio": the store without folder against numpy writing the same bytes to
// one file on tmpfs (target 3), the disk store against `dd conv=fdatasync`
// of the same bytes into the store's folder (target 2): one dd run per
// iteration after the image is deleted, the image and dd each starting on
// file pages just freed (WarmFilePages), medians compared.
#include "bench_store.h"
#include "imagestore/imagestore.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using FillClock = std::chrono::steady_clock;

struct FillShape {
    uint32_t width, height, depth;
    size_t planeBytes() const { return size_t(width) * height * 2; }
};

constexpr FillShape kFillShapes[] = {{512, 512, 200}, {2048, 2048, 64}};

double FillSecondsSince(FillClock::time_point start) {
    return std::chrono::duration<double>(FillClock::now() - start).count();
}

// Every plane copied into memory fresh from the allocator.
double FreshMemcpySeconds(const FillShape& shape, const std::vector<uint8_t>& plane) {
    const auto start = FillClock::now();
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[plane.size() * shape.depth]);
    for (uint32_t z = 0; z < shape.depth; ++z)
        std::memcpy(fresh.get() + size_t(z) * plane.size(), plane.data(), plane.size());
    benchmark::DoNotOptimize(fresh.get());
    benchmark::ClobberMemory();
    const double seconds = FillSecondsSince(start);
    fresh.reset();
    return seconds;
}

double MedianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of a reference's runs; 0 when it did not run or a run failed.
double MedianOfRuns(const std::vector<double>& runs) {
    const bool failed = runs.empty() || std::find(runs.begin(), runs.end(), 0.0) != runs.end();
    return failed ? 0 : MedianOf(runs);
}

// numpy's median of five (a median, as ours is): np.empty of the image and
// a copy from a ready array.
double NumpyFillSeconds(const FillShape& shape) {
    static std::map<size_t, double> seconds;
    auto it = seconds.find(shape.planeBytes() * shape.depth);
    if (it != seconds.end())
        return it->second;
    const std::string script = R"(import sys, time
import numpy as np
w, h, d = (int(x) for x in sys.argv[1:4])
a = np.full((d, h, w), 7, dtype=np.uint16)
times = []
for _ in range(5):
    t = time.perf_counter()
    b = np.empty((d, h, w), dtype=np.uint16)
    b[...] = a
    times.append(time.perf_counter() - t)
    del b
print("fill", sorted(times)[len(times) // 2])
)";
    const auto timings = bench_support::PythonTimings(
        script,
        {std::to_string(shape.width), std::to_string(shape.height), std::to_string(shape.depth)});
    const auto found = timings.find("fill");
    const double s = found == timings.end() ? 0 : found->second;
    seconds[shape.planeBytes() * shape.depth] = s;
    return s;
}

// What filling a new leaf through a view of its own file costs the system,
// with no store around it: each plane gets a new file in the folder, its
// space reserved, a shared view populated for writing, the plane copied in
// and the view's bytes written to the disk and waited for (as an unlock
// "written now" does), then the files synchronised together. 0 when a step
// failed.
double MappedFileFloorSeconds(const FillShape& shape, const std::vector<uint8_t>& plane,
                              const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::vector<int> fds;
    bool done = true;
    const auto start = FillClock::now();
    for (uint32_t z = 0; z < shape.depth && done; ++z) {
        files.push_back((folder / ("floor-" + std::to_string(z) + ".raw")).string());
        const int fd = open(files.back().c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            fds.push_back(fd);
        void* view = fd >= 0 && posix_fallocate(fd, 0, off_t(plane.size())) == 0
                         ? mmap(nullptr, plane.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                         : MAP_FAILED;
        if (view == MAP_FAILED) {
            done = false;
            break;
        }
        madvise(view, plane.size(), MADV_POPULATE_WRITE);
        std::memcpy(view, plane.data(), plane.size());
        done = sync_file_range(fd, 0, 0,
                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                   SYNC_FILE_RANGE_WAIT_AFTER) == 0;
        munmap(view, plane.size());
    }
    for (const int fd : fds)
        done = fdatasync(fd) == 0 && done;
    const double seconds = FillSecondsSince(start);
    for (const int fd : fds)
        close(fd);
    for (const auto& file : files)
        unlink(file.c_str());
    return done ? seconds : 0;
}

// Creates the image, fills every leaf and waits for the store to report the
// leaves allocated; 0 when any step fails.
MM_IMAGE_HANDLE FillNewImage(const FillShape& shape, const std::vector<uint8_t>& plane) {
    const int before = bench_support::storeAllocationsDone();
    const MM_IMAGE_HANDLE image =
        MM_CreateStack(shape.width, shape.height, shape.depth, MM_16_BIT_GREY, 1);
    if (image == 0)
        return 0;
    MM_VECTOR at{};
    for (uint32_t z = 0; z < shape.depth; ++z) {
        at.Position[2] = z;
        const MM_HANDLE leaf = MM_GetData(image, at);
        void* bytes = leaf ? MM_Lock(leaf, 0) : nullptr;
        if (bytes == nullptr) {
            MM_DeleteImage(image);
            return 0;
        }
        std::memcpy(bytes, plane.data(), plane.size());
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    }
    for (int i = 0; i < 600000 && bench_support::storeAllocationsDone() == before; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return image;
}

struct NewImageTimes {
    std::vector<double> ours;
    std::vector<double> fresh;
    std::vector<double> reference;
};

// Writes as many bytes as the image holds to a file in the folder and
// removes it, so that the file pages of the next writer are pages the
// system has just freed: on a virtual machine whose host takes back the
// guest's free pages a page taken back is slow at its first touch, and
// which pages a writer meets would otherwise decide its time.
void WarmFilePages(const FillShape& shape, const std::vector<uint8_t>& plane,
                   const std::filesystem::path& folder) {
    const std::string file = (folder / "warm-pages.raw").string();
    const int fd = open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (uint32_t z = 0; z < shape.depth; ++z) {
        if (write(fd, plane.data(), plane.size()) != ssize_t(plane.size()))
            break;
    }
    close(fd);
    unlink(file.c_str());
}

// Times `make` making a new image from the plane at each iteration, with a
// fresh memcpy of the same bytes timed before it; nothing after a failure.
// With a `reference` (seconds, 0 when it failed) in `folder`, each
// iteration also times the reference after the image is deleted, and both
// the image and the reference start on file pages just freed.
template <class Make>
std::optional<NewImageTimes> TimeNewImages(benchmark::State& state, const FillShape& shape,
                                           const std::vector<uint8_t>& plane, Make make,
                                           const std::function<double()>& reference = {},
                                           const std::filesystem::path& folder = {}) {
    NewImageTimes times;
    for (auto _ : state) {
        times.fresh.push_back(FreshMemcpySeconds(shape, plane));
        if (reference)
            WarmFilePages(shape, plane, folder);
        const auto start = FillClock::now();
        const MM_IMAGE_HANDLE image = make();
        const double seconds = FillSecondsSince(start);
        if (image == 0) {
            state.SkipWithError("the image could not be filled");
            return std::nullopt;
        }
        state.SetIterationTime(seconds);
        times.ours.push_back(seconds);
        MM_DeleteImage(image);
        if (reference) {
            WarmFilePages(shape, plane, folder);
            times.reference.push_back(reference());
        }
    }
    return times;
}

// The counters both ways of filling report: against a fresh memcpy and
// against numpy filling a new array.
void SetNewImageCounters(benchmark::State& state, const NewImageTimes& times,
                         const FillShape& shape, size_t planeBytes) {
    const double numpy = NumpyFillSeconds(shape);
    state.counters["ours_ms"] = MedianOf(times.ours) * 1e3;
    state.counters["fresh_memcpy_ms"] = MedianOf(times.fresh) * 1e3;
    state.counters["vs_fresh_memcpy"] = MedianOf(times.ours) / MedianOf(times.fresh);
    if (numpy > 0) {
        state.counters["numpy_ms"] = numpy * 1e3;
        state.counters["vs_numpy"] = MedianOf(times.ours) / numpy;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(planeBytes * shape.depth));
}

void BM_FillNewImage(benchmark::State& state) {
    const bool disk = state.range(0) == 1;
    const FillShape& shape = kFillShapes[state.range(1)];
    bench_support::StoreOptions options;
    options.diskStore = disk;
    bench_support::PrivateStore store("leaf_fill_bench", options);
    if (!store.ready()) {
        state.SkipWithError("the image store could not be opened");
        return;
    }
    const std::vector<uint8_t> plane(shape.planeBytes(), 7);
    const std::filesystem::path folder = store.root() / "store";
    std::function<double()> floor;
    if (disk)
        floor = [&] { return MappedFileFloorSeconds(shape, plane, folder); };
    const auto times = TimeNewImages(
        state, shape, plane, [&] { return FillNewImage(shape, plane); }, floor, folder);
    if (!times)
        return;
    SetNewImageCounters(state, *times, shape, plane.size());
    if (const double floorSeconds = MedianOfRuns(times->reference); floorSeconds > 0) {
        state.counters["mapped_file_floor_ms"] = floorSeconds * 1e3;
        state.counters["vs_mapped_file_floor"] = MedianOf(times->ours) / floorSeconds;
    }
    state.counters["target"] = disk ? 2.0 : 1.5;
}
BENCHMARK(BM_FillNewImage)
    ->ArgNames({"disk", "image"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// numpy's median of five: the image written from a ready array to one new
// file on tmpfs (a median, as ours is).
double NumpyFileSeconds(const FillShape& shape) {
    static std::map<size_t, double> seconds;
    auto it = seconds.find(shape.planeBytes() * shape.depth);
    if (it != seconds.end())
        return it->second;
    const std::string script = R"(import os, sys, tempfile, time
import numpy as np
w, h, d = (int(x) for x in sys.argv[1:4])
a = np.full((d, h, w), 7, dtype=np.uint16)
times = []
for _ in range(5):
    fd, path = tempfile.mkstemp(dir="/dev/shm")
    os.close(fd)
    os.remove(path)
    t = time.perf_counter()
    a.tofile(path)
    times.append(time.perf_counter() - t)
    os.remove(path)
print("tofile", sorted(times)[len(times) // 2])
)";
    const auto timings = bench_support::PythonTimings(
        script,
        {std::to_string(shape.width), std::to_string(shape.height), std::to_string(shape.depth)});
    const auto found = timings.find("tofile");
    const double s = found == timings.end() ? 0 : found->second;
    seconds[shape.planeBytes() * shape.depth] = s;
    return s;
}

// dd writing the image's bytes to a new file in the folder and
// synchronising it before it ends; 0 when it failed.
double DdSeconds(const FillShape& shape, const std::filesystem::path& folder) {
    const std::string file = (folder / "dd-reference.raw").string();
    const std::vector<std::string> argv = {"dd",
                                           "if=/dev/zero",
                                           "of=" + file,
                                           "bs=" + std::to_string(shape.planeBytes()),
                                           "count=" + std::to_string(shape.depth),
                                           "conv=fdatasync",
                                           "status=none"};
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = FillClock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawnp(&pid, "dd", nullptr, nullptr, args.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    const double seconds = FillSecondsSince(start);
    unlink(file.c_str());
    return ran ? seconds : 0;
}

enum class NewImage { Stack, Defoliated };

// Creates the image and writes every leaf from the one plane buffer; for a
// stack also waits for the store to report its leaves allocated. 0 when any
// step fails.
MM_IMAGE_HANDLE WriteNewImage(const FillShape& shape, const std::vector<uint8_t>& plane,
                              NewImage kind) {
    const int before = bench_support::storeAllocationsDone();
    MM_VECTOR sizes{};
    for (auto& size : sizes.Position)
        size = 1;
    sizes.Position[0] = shape.width;
    sizes.Position[1] = shape.height;
    sizes.Position[2] = shape.depth;
    const MM_IMAGE_HANDLE image = kind == NewImage::Stack
                                      ? MM_CreateNDIM(sizes, MM_16_BIT_GREY, 1)
                                      : MM_CreateDefoliatedNDIM(sizes, MM_16_BIT_GREY, 1);
    if (image == 0)
        return 0;
    MM_VECTOR at{};
    for (uint32_t z = 0; z < shape.depth; ++z) {
        at.Position[2] = z;
        if (MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size())) != 1) {
            MM_DeleteImage(image);
            return 0;
        }
    }
    for (int i = 0;
         kind == NewImage::Stack && i < 600000 && bench_support::storeAllocationsDone() == before;
         ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return image;
}

void BM_WriteNewImage(benchmark::State& state) {
    const bool disk = state.range(0) == 1;
    const FillShape& shape = kFillShapes[state.range(1)];
    const auto kind = static_cast<NewImage>(state.range(2));
    bench_support::StoreOptions options;
    options.diskStore = disk;
    bench_support::PrivateStore store("leaf_write_bench", options);
    if (!store.ready()) {
        state.SkipWithError("the image store could not be opened");
        return;
    }
    const std::vector<uint8_t> plane(shape.planeBytes(), 7);
    std::function<double()> dd;
    if (disk)
        dd = [&] { return DdSeconds(shape, store.root() / "store"); };
    const auto times = TimeNewImages(
        state, shape, plane, [&] { return WriteNewImage(shape, plane, kind); }, dd,
        store.root() / "store");
    if (!times)
        return;
    SetNewImageCounters(state, *times, shape, plane.size());
    const double reference = disk ? MedianOfRuns(times->reference) : NumpyFileSeconds(shape);
    if (reference > 0) {
        state.counters[disk ? "dd_ms" : "numpy_file_ms"] = reference * 1e3;
        state.counters["ratio"] = MedianOf(times->ours) / reference;
    }
    state.counters["target"] = disk ? 2.0 : 3.0;
}
BENCHMARK(BM_WriteNewImage)
    ->ArgNames({"disk", "image", "defoliated"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
