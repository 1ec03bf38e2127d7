// The export FLT_FilterImage end to end (result created, filtered and in
// the store; deleted after its timing) against cv2.blur and cv2.medianBlur
// (3 x 3, border pixels repeated) through Python on arrays of the same
// shape, which return a new array, in the same run. Counters:
//   vs_cv2                  our time over cv2's, one thread on both sides
//                           (target at 2048 x 2048: 2 or less for the
//                           average of 16-bit planes and the median of 8-
//                           and 16-bit planes)
//   vs_cv2_default_threads  ours over cv2 at its default thread count
//                           (reported, no target)
//   ns_per_pixel            our time per result pixel: sizes just below and
//                           just above a 1 MiB result show whether new
//                           images pay a step there (they should not)
// Arguments: filter (0 average, 1 median), bytes per pixel (1, 2), width,
// height. Each time is a median over rounds (more rounds for the smaller
// shapes), in blocks that alternate with OpenCV's (see CompareExport).
#include "smoothing/smoothing.h"

#include "bench_store.h"
#include "export_timings.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kFilterRounds = 21;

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

void BM_FilterExport(benchmark::State& state) {
    const bool median = state.range(0) == 1;
    const int bytes = int(state.range(1));
    const int width = int(state.range(2));
    const int height = int(state.range(3));
    const MM_IMAGE_HANDLE source = RandomFilterPlane(width, height, bytes);
    const std::int32_t type = bytes == 2 ? MM_16_BIT_GREY : MM_8_BIT_GREY;
    MM_NDROI all{};
    auto call = [&] {
        return FLT_FilterImage(source, median ? "Median" : "Average", type, &all, "");
    };
    bench_support::CompareExport(state, call,
                                 median ? "cv2.medianBlur(a, 3)"
                                        : "cv2.blur(a, (3, 3), borderType=cv2.BORDER_REPLICATE)",
                                 bytes == 2 ? "uint16" : "uint8", width, height,
                                 bench_support::RoundsForShape(kFilterRounds, width, height));
    MM_DeleteImage(source);
}

void FilterShapes(benchmark::internal::Benchmark* b) {
    b->Args({0, 1, 2048, 2048});
    b->Args({0, 2, 2048, 2048});
    b->Args({1, 1, 2048, 2048});
    b->Args({1, 2, 2048, 2048});
    // A 16-bit result of 1 MiB has 524288 pixels: 724 x 724 lies below it,
    // 725 x 725 above.
    b->Args({0, 2, 724, 724});
    b->Args({0, 2, 725, 725});
}

BENCHMARK(BM_FilterExport)
    ->Apply(FilterShapes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
