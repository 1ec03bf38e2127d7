// The display-byte and 36-bit kernels of the TIFF image writers and
// readers against memcpy of the same input in the same run: the float
// conversion through a map table, 16-bit values through a 14-bit table
// (the default map, worked out by arithmetic, and one looked up; a
// 2048 x 2048 plane, on one thread and on the row-band pool's four), and
// 12-bit RGB unpacking. Each prints its share of memcpy's bandwidth,
// the display planes as share_of_memcpy_<threads> (target: 0.4 or more):
// the median over the iterations of the pair's share, the kernel and memcpy
// timed in turns, both writing into memory touched before. The padded map
// is built in the timed part, as ConvertSliceTo8Bit builds it per plane.
#include "display/padded_map.h"
#include "in_turns.h"
#include "tiff_convert_slice.h"
#include "tiff_unpack36.h"
#include "tiff_unpack36_rows.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace displaykernelsbench {

constexpr size_t kSide = 2048;
constexpr size_t kPixels = kSide * kSide;
// Pairs per benchmark: enough that the median stands still between runs.
constexpr int kRounds = 31;

// The kernel's input bytes per second over memcpy's of the same bytes.
void report(benchmark::State& state, const bench_support::TurnTimes& times) {
    state.counters["share_of_memcpy"] = times.medianShare();
}

// The same, the counter named for the threads of the conversion.
void reportOnThreads(benchmark::State& state, unsigned threads,
                     const bench_support::TurnTimes& times) {
    const std::string name =
        "share_of_memcpy_" + std::to_string(threads) + (threads == 1 ? "thread" : "threads");
    state.counters[name] = times.medianShare();
}

void BM_FloatToDisplay(benchmark::State& state) {
    std::vector<float> in(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        in[i] = static_cast<float>(i % 5000) / 4000.0f;
    std::vector<uint8_t> table(65536), out(kPixels);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i >> 8);
    std::vector<float> copy(kPixels);
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto times = bench_support::TimeInTurns(
        state,
        [&] {
            const display::PaddedMap padded(table.data(), table.size(), 65536);
            imgio::mapFloatPlane(in.data(), kSide, kSide, 0.0, 1.0, padded, out.data(), threads);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::memcpy(copy.data(), in.data(), kPixels * 4);
            benchmark::DoNotOptimize(copy.data());
        });
    reportOnThreads(state, threads, times);
}

// 16-bit values through a 14-bit table padded to the 16-bit range.
void u16Share(benchmark::State& state, const std::vector<uint8_t>& table) {
    std::vector<uint16_t> in(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        in[i] = static_cast<uint16_t>(i * 7);
    std::vector<uint8_t> out(kPixels);
    std::vector<uint16_t> copy(kPixels);
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto times = bench_support::TimeInTurns(
        state,
        [&] {
            const display::PaddedMap padded(table.data(), table.size(), 65536);
            imgio::mapU16Plane(in.data(), kSide, kSide, 0xFFFF, padded, out.data(), threads);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::memcpy(copy.data(), in.data(), kPixels * 2);
            benchmark::DoNotOptimize(copy.data());
        });
    reportOnThreads(state, threads, times);
}

// The default 14-bit map, level i >> 6: worked out by arithmetic.
void BM_U16ToDisplay(benchmark::State& state) {
    std::vector<uint8_t> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i >> 6);
    u16Share(state, table);
}

// A map of no arithmetic form, looked up per sample: shown beside the
// default map, with no target of its own.
void BM_U16LookUpToDisplay(benchmark::State& state) {
    std::vector<uint8_t> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>((i >> 6) ^ (i & 1));
    u16Share(state, table);
}

// The exported kernel, and each variant the processor runs by its index
// (0 portable, 1 AVX2).
void unpack36Share(benchmark::State& state, imgio::unpack36_rows::Row unpack) {
    const size_t rowBytes = imgio::packed36RowBytes(kSide);
    std::vector<uint8_t> in(rowBytes * kSide);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 13);
    std::vector<uint16_t> r(kPixels), g(kPixels), b(kPixels);
    std::vector<uint8_t> copy(in.size());
    const auto times = bench_support::TimeInTurns(
        state,
        [&] {
            for (size_t y = 0; y < kSide; ++y)
                unpack(in.data() + y * rowBytes, kSide, r.data() + y * kSide, g.data() + y * kSide,
                       b.data() + y * kSide);
            benchmark::DoNotOptimize(r.data());
        },
        [&] {
            std::memcpy(copy.data(), in.data(), in.size());
            benchmark::DoNotOptimize(copy.data());
        });
    report(state, times);
}

void BM_Unpack36(benchmark::State& state) {
    unpack36Share(state, imgio::unpack36BitRow);
}

void BM_Unpack36Variant(benchmark::State& state) {
    const auto variants = imgio::unpack36_rows::variants();
    const auto index = static_cast<size_t>(state.range(0));
    if (index >= variants.size()) {
        state.SkipWithError("not run by this processor");
        return;
    }
    state.SetLabel(instruction_set::InstructionSetName(variants[index].level));
    unpack36Share(state, variants[index].kernel);
}

BENCHMARK(BM_FloatToDisplay)->Arg(1)->Arg(4)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16ToDisplay)->Arg(1)->Arg(4)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_U16LookUpToDisplay)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(kRounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack36)->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack36Variant)->DenseRange(0, 1)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace displaykernelsbench

BENCHMARK_MAIN();
