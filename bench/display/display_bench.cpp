// The display conversion of one 2048 x 2048 plane of each grey pixel type
// on one thread: random samples (float spread over -10..110 with the map
// range 0..100, so that some fall below and above it) through a random
// table of the type's index range. Each kernel is run in every
// instruction-set variant the processor runs, and the one the unit uses;
// the counter x_memcpy is its best time over the best memcpy of the same
// source bytes in the same run, ns_per_pixel the best time per pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "imagestore/images.h"

namespace {

constexpr std::size_t kSide = 2048;
constexpr std::size_t kPixels = kSide * kSide;

struct Plane {
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kPixels);
    std::vector<std::uint8_t> copy;

    Plane(std::size_t sampleBytes, std::size_t range)
        : in(kPixels * sampleBytes), table(range), copy(in.size()) {
        std::mt19937 random(5);
        if (sampleBytes == 4) {
            std::uniform_real_distribution<float> d(-10.0f, 110.0f);
            for (std::size_t i = 0; i < kPixels; ++i) {
                const float f = d(random);
                std::memcpy(&in[4 * i], &f, 4);
            }
        } else {
            for (auto& b : in)
                b = std::uint8_t(random());
        }
        for (auto& t : table)
            t = std::uint8_t(random());
    }
};

template <class F> double Seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of the iterations for the kernel and for memcpy, each memcpy
// right after its conversion so that both bests come from the same stretch
// of the machine's load.
template <class F> void Run(benchmark::State& state, Plane& plane, F&& convert) {
    convert();
    std::memcpy(plane.copy.data(), plane.in.data(), plane.in.size());
    double best = 1e30, bestCopy = 1e30;
    for (auto _ : state) {
        const double s = Seconds(convert);
        benchmark::ClobberMemory();
        best = std::min(best, s);
        state.SetIterationTime(s);
        bestCopy = std::min(bestCopy, Seconds([&] {
                                std::memcpy(plane.copy.data(), plane.in.data(), plane.in.size());
                                benchmark::ClobberMemory();
                            }));
    }
    state.counters["x_memcpy"] = best / bestCopy;
    state.counters["ns_per_pixel"] = best * 1e9 / double(kPixels);
}

// The unit's kernel for the pixel type, as the libraries call it.
void BM_Type(benchmark::State& state, int type, std::size_t sampleBytes, std::size_t range) {
    Plane plane(sampleBytes, range);
    const display::GreyRow row = display::GreyRowFor(type);
    const display::GreyMap map{plane.table.data(), 0.0, 100.0};
    Run(state, plane, [&] { row(plane.in.data(), kPixels, map, plane.out.data()); });
}

void BM_WordVariant(benchmark::State& state, std::uint16_t mask) {
    const auto variants = display::WordRowVariants();
    const auto index = std::size_t(state.range(0));
    if (index >= variants.size()) {
        state.SkipWithError("not run by this processor");
        return;
    }
    state.SetLabel(instruction_set::InstructionSetName(variants[index].level));
    Plane plane(2, std::size_t(mask) + 1);
    const auto* in = reinterpret_cast<const std::uint16_t*>(plane.in.data());
    Run(state, plane,
        [&] { variants[index].kernel(in, kPixels, mask, plane.table.data(), plane.out.data()); });
}

void BM_ByteVariant(benchmark::State& state) {
    const auto variants = display::ByteRowVariants();
    const auto index = std::size_t(state.range(0));
    if (index >= variants.size()) {
        state.SkipWithError("not run by this processor");
        return;
    }
    state.SetLabel(instruction_set::InstructionSetName(variants[index].level));
    Plane plane(1, 256);
    Run(state, plane, [&] {
        variants[index].kernel(plane.in.data(), kPixels, plane.table.data(), plane.out.data());
    });
}

void BM_FloatVariant(benchmark::State& state) {
    const auto variants = display::FloatRowVariants();
    const auto index = std::size_t(state.range(0));
    if (index >= variants.size()) {
        state.SkipWithError("not run by this processor");
        return;
    }
    state.SetLabel(instruction_set::InstructionSetName(variants[index].level));
    Plane plane(4, 65536);
    const auto* in = reinterpret_cast<const float*>(plane.in.data());
    Run(state, plane, [&] {
        variants[index].kernel(in, kPixels, 0.0, 100.0, plane.table.data(), plane.out.data());
    });
}

BENCHMARK_CAPTURE(BM_Type, grey8, MM_8_BIT_GREY, 1, 256)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Type, grey12, MM_12_BIT_GREY, 2, 4096)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Type, grey16, MM_16_BIT_GREY, 2, 65536)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_Type, float, MM_32_BIT_FLOAT, 4, 65536)->UseManualTime()->Iterations(30);
BENCHMARK(BM_ByteVariant)->DenseRange(0, 1)->UseManualTime()->Iterations(30);
BENCHMARK_CAPTURE(BM_WordVariant, grey12, 0x0FFF)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_WordVariant, grey16, 0xFFFF)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Iterations(30);
BENCHMARK(BM_FloatVariant)->DenseRange(0, 2)->UseManualTime()->Iterations(30);

} // namespace

BENCHMARK_MAIN();
