// WriteMVX of a 512 x 512 x 100 16-bit stack against memcpy of the bytes
// the file holds, in the same run: the writer converts every plane to
// display bytes, turns its rows bottom-up and writes it. Prints the
// writer's share of memcpy's bandwidth (memcpy time / writer time, best of
// the runs on both sides; the target is 0.35), and the share of a plain
// write of the same bytes into a new file, the most any writer can reach,
// with the time of the display conversion of all planes alone.
#include "bench_store.h"
#include "imgio/imgio.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kWidth = 512, kHeight = 512, kFrames = 100;

fs::path g_root;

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

void BM_WriteMVX(benchmark::State& state) {
    const MM_IMAGE_HANDLE image = Stack();
    if (!image) {
        state.SkipWithError("no image store");
        return;
    }
    const std::string path = (g_root / "stack.mvx").string();
    const size_t bytes = 256 + 768 + size_t{kWidth} * kHeight * kFrames;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    const std::string plain = (g_root / "plain.bin").string();
    double conversion = 1e30, writer = 1e30, copy = 1e30, fileWrite = 1e30;
    for (auto _ : state) {
        const auto a = Clock::now();
        if (WriteMVX(path.c_str(), image) != 1) {
            state.SkipWithError("WriteMVX failed");
            return;
        }
        const auto b = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        const auto c = Clock::now();
        if (FILE* f = std::fopen(plain.c_str(), "w+b")) {
            benchmark::DoNotOptimize(std::fwrite(from.data(), 1, bytes, f));
            std::fclose(f);
        }
        const auto d = Clock::now();
        for (uint32_t z = 0; z < kFrames; ++z) {
            MM_VECTOR at{};
            at.Position[2] = z;
            GlobalFree(ConvertSliceTo8Bit(image, &at));
        }
        const auto e = Clock::now();
        conversion = std::min(conversion, secondsOf(d, e));
        writer = std::min(writer, secondsOf(a, b));
        copy = std::min(copy, secondsOf(b, c));
        fileWrite = std::min(fileWrite, secondsOf(c, d));
    }
    state.counters["share_of_memcpy"] = copy / writer;
    state.counters["writer_MBps"] = double(bytes) / writer / 1e6;
    // Where the writer's time goes: the display conversion of every plane.
    state.counters["writer_ms"] = writer * 1e3;
    state.counters["conversion_ms"] = conversion * 1e3;
    state.counters["memcpy_MBps"] = double(bytes) / copy / 1e6;
    // The file system's own ceiling: the same bytes written as they are.
    state.counters["plain_write_share_of_memcpy"] = copy / fileWrite;
}
BENCHMARK(BM_WriteMVX)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("imgio-mvx-bench");
    if (!store.ready())
        return 1;
    g_root = store.root();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
