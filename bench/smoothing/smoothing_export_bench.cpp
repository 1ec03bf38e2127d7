// The export FLT_FilterImage end to end (result created, filtered and in
// the store; deleted after its timing) against cv2.blur and cv2.medianBlur
// (3 x 3, border pixels repeated) through Python on arrays of the same
// shape, which return a new array, in short turns (see
// CompareExport). Counters of BM_FilterExport:
//   vs_cv2                  our time over cv2's, one thread on both sides
//                           (target at 2048 x 2048: 2 or less for the
//                           average of 16-bit planes and the median of 8-
//                           and 16-bit planes)
//   vs_cv2_default_threads  ours over cv2 at its default thread count
//                           (reported, no target)
// and of BM_FilterExportStep, the average of 16-bit planes on a result just
// below 1 MiB and just above it in short turns (see CompareStep):
//   step                    cost per pixel above over below: whether new
//                           images pay a step there (target 1.25 or less)
// Arguments: filter (0 average, 1 median), bytes per pixel (1, 2), width,
// height. The median of 8-bit planes is also taken at 4096 x 4096 (target 2
// or less), where its result passes 16 MiB.
#include "smoothing/smoothing.h"

#include "bench_store.h"
#include "export_timings.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Calls of one side in a row per turn: each side's median call finds its own
// data in the caches, as when it runs alone.
constexpr int kCallsPerTurn = 7;

MM_IMAGE_HANDLE RandomFilterPlane(int width, int height, int bytes) {
    const MM_IMAGE_HANDLE image =
        bench_support::PrivateStore::createStack(std::uint32_t(width), std::uint32_t(height), 1,
                                                 bytes == 2 ? MM_16_BIT_GREY : MM_8_BIT_GREY);
    std::mt19937 random(3);
    std::vector<std::uint8_t> plane(std::size_t(width) * std::size_t(height) * std::size_t(bytes));
    for (auto& v : plane)
        v = std::uint8_t(random());
    MM_VECTOR at{};
    MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size()));
    return image;
}

// The export's source plane, deleted with it.
class FilterSource {
public:
    FilterSource(bool median, int bytes, int width, int height)
        : median_(median), type_(bytes == 2 ? MM_16_BIT_GREY : MM_8_BIT_GREY),
          source_(RandomFilterPlane(width, height, bytes)) {}
    ~FilterSource() { MM_DeleteImage(source_); }
    FilterSource(const FilterSource&) = delete;
    FilterSource& operator=(const FilterSource&) = delete;

    MM_IMAGE_HANDLE call() {
        return FLT_FilterImage(source_, median_ ? "Median" : "Average", type_, &all_, "");
    }

private:
    bool median_;
    std::int32_t type_;
    MM_IMAGE_HANDLE source_;
    MM_NDROI all_{};
};

void BM_FilterExport(benchmark::State& state) {
    const bool median = state.range(0) == 1;
    const int bytes = int(state.range(1));
    const int width = int(state.range(2));
    const int height = int(state.range(3));
    FilterSource source(median, bytes, width, height);
    bench_support::CompareExport(
        state, [&] { return source.call(); },
        median ? "cv2.medianBlur(a, 3)" : "cv2.blur(a, (3, 3), borderType=cv2.BORDER_REPLICATE)",
        bytes == 2 ? "uint16" : "uint8", width, height, kCallsPerTurn);
}

// A 16-bit result of 1 MiB has 524288 pixels: 724 x 724 lies below it,
// 725 x 725 above.
void BM_FilterExportStep(benchmark::State& state) {
    FilterSource below(false, 2, 724, 724), above(false, 2, 725, 725);
    bench_support::CompareStep(
        state, [&] { return below.call(); }, 724.0 * 724, [&] { return above.call(); }, 725.0 * 725,
        kCallsPerTurn);
}

// Calls of the median of a side x side 8-bit plane one after another, each
// result deleted after its timing, as a user filters one plane after
// another: every call should find its result's memory as the one before
// did. Counter "alternation": the median time of the odd calls over that of
// the even ones or its inverse, whichever is larger (1 when no call pays
// for what the call before it gave back; target 1.25 or less).
void BM_FilterExportCalls(benchmark::State& state) {
    const int side = int(state.range(0));
    FilterSource source(true, 1, side, side);
    MM_DeleteImage(source.call());
    std::vector<double> odd, even;
    for (auto _ : state) {
        const double seconds = bench_support::ExportCallSeconds([&] { return source.call(); });
        if (seconds < 0) {
            state.SkipWithError("the export failed");
            return;
        }
        state.SetIterationTime(seconds);
        (odd.size() == even.size() ? even : odd).push_back(seconds);
    }
    const double o = bench_support::Median(odd), e = bench_support::Median(even);
    if (o > 0 && e > 0)
        state.counters["alternation"] = std::max(o / e, e / o);
    state.counters["odd_ms"] = o * 1e3;
    state.counters["even_ms"] = e * 1e3;
}

BENCHMARK(BM_FilterExport)
    ->Args({1, 1, 4096, 4096})
    ->Args({0, 1, 2048, 2048})
    ->Args({0, 2, 2048, 2048})
    ->Args({1, 1, 2048, 2048})
    ->Args({1, 2, 2048, 2048})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(41);
BENCHMARK(BM_FilterExportStep)->Unit(benchmark::kMillisecond)->Iterations(101);
BENCHMARK(BM_FilterExportCalls)
    ->Arg(4096)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("smoothing-export-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
