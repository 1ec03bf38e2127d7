// The exports AL_AddImageImage and AL_SubtractImageImage end to end on
// 16-bit images (result created, computed and in the store; deleted after
// its timing) against cv2.add and cv2.subtract through Python on arrays of
// the same shape, which return a new array, in the same run. Counters:
//   vs_cv2                  our time over cv2's, one thread on both sides
//                           (target at 2048 x 2048: 2 or less)
//   vs_cv2_default_threads  ours over cv2 at its default thread count
//                           (reported, no target)
//   ns_per_pixel            our time per result pixel: the sizes just below
//                           and just above a 1 MiB result show whether new
//                           images pay a step there (they should not)
// Arguments: operation (0 add, 1 subtract), width, height. Each time is a
// median over rounds (more rounds for the smaller shapes), in blocks that
// alternate with OpenCV's (see CompareExport).
#include "pixelmath/pixelmath.h"

#include "bench_store.h"
#include "export_timings.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kExportRounds = 31;

MM_IMAGE_HANDLE RandomPlane(int width, int height, std::uint32_t seed) {
    const MM_IMAGE_HANDLE image = bench_support::PrivateStore::createStack(
        std::uint32_t(width), std::uint32_t(height), 1, MM_16_BIT_GREY);
    std::mt19937 random(seed);
    std::vector<std::uint16_t> plane(std::size_t(width) * std::size_t(height));
    for (auto& v : plane)
        v = std::uint16_t(random());
    MM_VECTOR at{};
    MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size() * 2));
    return image;
}

void BM_ImageImageExport(benchmark::State& state) {
    const bool add = state.range(0) == 0;
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const MM_IMAGE_HANDLE a = RandomPlane(width, height, 1);
    const MM_IMAGE_HANDLE b = RandomPlane(width, height, 2);
    MM_NDROI all{};
    auto call = [&] {
        return add ? AL_AddImageImage(a, &all, b, &all, MM_16_BIT_GREY, "")
                   : AL_SubtractImageImage(a, &all, b, &all, MM_16_BIT_GREY, "");
    };
    bench_support::CompareExport(state, call, add ? "cv2.add(a, b)" : "cv2.subtract(a, b)",
                                 "uint16", width, height,
                                 bench_support::RoundsForShape(kExportRounds, width, height));
    MM_DeleteImage(a);
    MM_DeleteImage(b);
}

void ExportShapes(benchmark::internal::Benchmark* b) {
    for (int op : {0, 1}) {
        b->Args({op, 2048, 2048});
        // 1 MiB is 524288 pixels: 724 x 724 lies below it, 725 x 725 above.
        b->Args({op, 724, 724});
        b->Args({op, 725, 725});
    }
}

BENCHMARK(BM_ImageImageExport)
    ->Apply(ExportShapes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("pixelmath-export-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
