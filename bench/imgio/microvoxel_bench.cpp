// WriteMVX of a 512 x 512 x 100 16-bit stack against memcpy of the bytes
// the file holds, in the same run: the writer turns every plane into
// display bytes with its rows bottom-up and writes it. Prints the writer's
// share of memcpy's bandwidth (memcpy time / writer time, best of the
// rounds on both sides; the target is 0.35) once for a file on disk
// (the store's folder under /tmp) and once on tmpfs (/dev/shm), each beside
// the share of a plain write(2) of the same bytes into a new file in the
// same folder, the most any writer can reach there, and of the writer's
// share of that plain write. The writer, the memcpy and the plain write
// take turns at going first within each round, so that a burst of load
// from the rest of the machine falls on all three alike (both files are
// made anew in every round); the medians over the rounds of the rounds'
// ratios are printed too. A
// second benchmark times the making of the frames alone, without the file.
#include "bench_store.h"
#include "imgio/imgio.h"
#include "microvoxel_frame_pipeline.h"
#include "rotating_turns.h"
#include "tonecompat/tonecompat.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 512, kHeight = 512, kFrames = 100;
constexpr size_t kFileBytes = 256 + 768 + size_t{kWidth} * kHeight * kFrames;

// The folders the files go to: 0 the store's folder on disk, 1 tmpfs.
fs::path g_folders[2];

// The stack, made once: a dimension 2 named "z" and smooth 16-bit planes
// mapped over their whole range.
MM_IMAGE_HANDLE Stack() {
    static const MM_IMAGE_HANDLE image = [] {
        const MM_IMAGE_HANDLE stack =
            bench_support::PrivateStore::createStack(kWidth, kHeight, kFrames, MM_16_BIT_GREY);
        if (!stack)
            return stack;
        std::vector<uint16_t> plane(size_t{kWidth} * kHeight);
        for (uint32_t z = 0; z < kFrames; ++z) {
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = static_cast<uint16_t>(i * 7 + z * 131);
            MM_VECTOR at{};
            at.Position[2] = z;
            MM_WriteBufferToLeaf(stack, at, plane.data(), uint32_t(plane.size() * 2));
        }
        MM_SetDimName(stack, 2, "z");
        MM_SetMapMin(stack, 0);
        MM_SetMapMax(stack, 65535);
        MAP_InitialiseMap(stack);
        return stack;
    }();
    return image;
}

double secondsOf(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// memcpy of the file's bytes between two buffers already touched, the
// reference both benchmarks share.
struct MemcpyReference {
    std::vector<uint8_t> from = std::vector<uint8_t>(kFileBytes, 1);
    std::vector<uint8_t> to = std::vector<uint8_t>(kFileBytes, 2);
    double best = 1e30;
    double run() {
        const auto a = Clock::now();
        std::memcpy(to.data(), from.data(), kFileBytes);
        benchmark::DoNotOptimize(to.data());
        const double seconds = secondsOf(a, Clock::now());
        best = std::min(best, seconds);
        return seconds;
    }
};

void BM_WriteMVX(benchmark::State& state) {
    const MM_IMAGE_HANDLE image = Stack();
    const fs::path& folder = g_folders[state.range(0)];
    if (!image || folder.empty()) {
        state.SkipWithError("no image store or no folder");
        return;
    }
    state.SetLabel(state.range(0) == 0 ? "disk" : "tmpfs");
    const std::string path = (folder / "stack.mvx").string();
    const std::string plain = (folder / "plain.bin").string();
    MemcpyReference copy;
    // Both files are new in every round, as the plain write's is.
    ::unlink(path.c_str());
    ::unlink(plain.c_str());
    // The seconds of each side per round: the writer, memcpy, the plain write.
    const auto sides = bench_support::RotatingTurns(
        state,
        {[&] {
             const auto a = Clock::now();
             const bool written = WriteMVX(path.c_str(), image) == 1;
             return written ? secondsOf(a, Clock::now()) : -1.0;
         },
         [&] { return copy.run(); },
         [&] {
             const auto a = Clock::now();
             const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             const bool written =
                 fd >= 0 && ::write(fd, copy.from.data(), kFileBytes) == ssize_t(kFileBytes);
             if (fd >= 0)
                 ::close(fd);
             return written ? secondsOf(a, Clock::now()) : -1.0;
         }},
        [&] {
            ::unlink(path.c_str());
            ::unlink(plain.c_str());
        });
    if (sides.empty())
        return;
    // The shares are of the best round of each side: the writer runs on
    // several threads, which load from the rest of the machine delays far
    // more often than the one thread of memcpy or of the plain write, so a
    // typical round measures the machine more than the writer. The medians
    // of the rounds' ratios are printed beside them.
    const auto best = [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    };
    state.counters["share_of_memcpy"] = best(sides[1]) / best(sides[0]);
    state.counters["plain_write_share_of_memcpy"] = best(sides[1]) / best(sides[2]);
    state.counters["share_of_plain_write"] = best(sides[2]) / best(sides[0]);
    state.counters["median_share_of_memcpy"] = bench_support::MedianRatio(sides[1], sides[0]);
    state.counters["median_share_of_plain_write"] = bench_support::MedianRatio(sides[2], sides[0]);
    state.counters["writer_ms"] = best(sides[0]) * 1e3;
    state.counters["plain_write_ms"] = best(sides[2]) * 1e3;
    state.counters["memcpy_MBps"] = double(kFileBytes) / best(sides[1]) / 1e6;
}
// Rounds: enough that each side's best round is a quiet one on a machine
// that other programs load now and then, or most of the time; a round
// takes some 40 ms.
BENCHMARK(BM_WriteMVX)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(81);

// The frames of the whole stack made as the writer makes them, on its
// threads and through its ring, handed to a sink that keeps nothing: the
// part of the writer's time that is its own.
void BM_MvxFrames(benchmark::State& state) {
    const MM_IMAGE_HANDLE image = Stack();
    if (!image) {
        state.SkipWithError("no image store");
        return;
    }
    MemcpyReference copy;
    const imgio::MvxFrameMaker maker(image);
    imgio::MvxFrameRun run;
    run.dim = 2;
    run.count = kFrames;
    const imgio::MvxPipelineShape shape = imgio::mvxPipelineShape(maker, kFrames);
    double made = 1e30;
    for (auto _ : state) {
        size_t handed = 0;
        const auto a = Clock::now();
        const imgio::MvxPipeEnd end =
            imgio::mvxPipeFrames(maker, run, shape, [&](const uint8_t* data, size_t frames) {
                benchmark::DoNotOptimize(data);
                handed += frames;
                return true;
            });
        made = std::min(made, secondsOf(a, Clock::now()));
        if (end != imgio::MvxPipeEnd::Done || handed != kFrames) {
            state.SkipWithError("the frames were not all made");
            return;
        }
        copy.run();
    }
    state.counters["frames_ms"] = made * 1e3;
    state.counters["share_of_memcpy"] = copy.best / made;
    state.counters["workers"] = shape.workers;
}
BENCHMARK(BM_MvxFrames)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("imgio-mvx-bench");
    if (!store.ready())
        return 1;
    g_folders[0] = store.root();
    char pattern[] = "/dev/shm/imgio-mvx-bench-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(pattern))
        g_folders[1] = pattern;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (!g_folders[1].empty())
        fs::remove_all(g_folders[1], ignored);
    return 0;
}
