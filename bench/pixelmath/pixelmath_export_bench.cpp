// The exports AL_AddImageImage and AL_SubtractImageImage end to end on
// 16-bit images (result created, computed and in the store; deleted after
// its timing) against cv2.add and cv2.subtract through Python on arrays of
// the same shape, which return a new array, in short turns (see
// CompareExport). Counters of BM_ImageImageExport:
//   vs_cv2                  our time over cv2's, one thread on both sides
//                           (target at 2048 x 2048: 2 or less; at 512 x
//                           512, where what a call costs beyond its pixels
//                           shows, 3 or less for the sum)
//   vs_cv2_default_threads  ours over cv2 at its default thread count
//                           (reported, no target)
// and of BM_ImageImageExportStep, the export on a result just below 1 MiB
// and just above it in short turns (see CompareStep):
//   step                    cost per pixel above over below: whether new
//                           images pay a step there (target 1.25 or less)
// Arguments: operation (0 add, 1 subtract), then width and height.
#include "pixelmath/pixelmath.h"

#include "bench_store.h"
#include "export_timings.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Calls of one side in a row per turn: each side's median call finds its own
// data in the caches, as when it runs alone.
constexpr int kCallsPerTurn = 7;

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

// The export's two 16-bit operands of width x height, deleted with it.
class Operands {
public:
    Operands(bool add, int width, int height)
        : add_(add), a_(RandomPlane(width, height, 1)), b_(RandomPlane(width, height, 2)) {}
    ~Operands() {
        MM_DeleteImage(a_);
        MM_DeleteImage(b_);
    }
    Operands(const Operands&) = delete;
    Operands& operator=(const Operands&) = delete;

    MM_IMAGE_HANDLE call() {
        return add_ ? AL_AddImageImage(a_, &all_, b_, &all_, MM_16_BIT_GREY, "")
                    : AL_SubtractImageImage(a_, &all_, b_, &all_, MM_16_BIT_GREY, "");
    }

private:
    bool add_;
    MM_IMAGE_HANDLE a_, b_;
    MM_NDROI all_{};
};

void BM_ImageImageExport(benchmark::State& state) {
    const bool add = state.range(0) == 0;
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    Operands operands(add, width, height);
    bench_support::CompareExport(
        state, [&] { return operands.call(); }, add ? "cv2.add(a, b)" : "cv2.subtract(a, b)",
        "uint16", width, height, kCallsPerTurn);
}

// 1 MiB is 524288 pixels: 724 x 724 lies below it, 725 x 725 above.
void BM_ImageImageExportStep(benchmark::State& state) {
    const bool add = state.range(0) == 0;
    Operands below(add, 724, 724), above(add, 725, 725);
    bench_support::CompareStep(
        state, [&] { return below.call(); }, 724.0 * 724, [&] { return above.call(); }, 725.0 * 725,
        kCallsPerTurn);
}

BENCHMARK(BM_ImageImageExport)
    ->Args({0, 512, 512})
    ->Args({0, 2048, 2048})
    ->Args({1, 2048, 2048})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(41);
BENCHMARK(BM_ImageImageExportStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(101);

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
