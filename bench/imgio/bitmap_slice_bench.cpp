// MakeSliceDIB of a 2048 x 2048 16-bit plane (the bitmap kept from call to
// call, as a display does) against memcpy of the plane's bytes in the same
// run, its rows on one thread and on the row-band pool's four; prints its
// share of memcpy's bandwidth as share_of_memcpy_<threads> (target: 0.4 or
// more): the median over the iterations of the pair's share, MakeSliceDIB and
// memcpy timed in turns, both writing into memory touched before.
#include "bench_store.h"
#include "dib_slice.h"
#include "in_turns.h"

#include "imagestore/imagestore.h"
#include "tonecompat/tonecompat.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace bitmapslicebench {

constexpr uint32_t kSide = 2048;
constexpr size_t kPlaneBytes = size_t{kSide} * kSide * 2;

MM_IMAGE_HANDLE sixteenBitPlane() {
    const MM_IMAGE_HANDLE image = bench_support::PrivateStore::waitForLeaves(
        [] { return MM_CreateImage(kSide, kSide, MM_16_BIT_GREY, 256); });
    if (!image)
        return 0;
    std::vector<uint16_t> plane(size_t{kSide} * kSide);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint16_t>(i * 7);
    MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(), static_cast<uint32_t>(kPlaneBytes));
    MM_SetMapMin(image, 0);
    MM_SetMapMax(image, 65535);
    MAP_InitialiseMap(image);
    return image;
}

void BM_MakeSliceDIB16(benchmark::State& state) {
    const MM_IMAGE_HANDLE image = sixteenBitPlane();
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    std::vector<uint8_t> in(kPlaneBytes, 3), copy(kPlaneBytes);
    const auto threads = static_cast<unsigned>(state.range(0));
    HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0, threads);
    const auto times = bench_support::TimeInTurns(
        state, [&] { block = imgio::MakeSliceDIB(image, MM_VECTOR{}, block, threads); },
        [&] {
            std::memcpy(copy.data(), in.data(), kPlaneBytes);
            benchmark::DoNotOptimize(copy.data());
        });
    GlobalFree(block);
    MM_DeleteImage(image);
    const std::string name =
        "share_of_memcpy_" + std::to_string(threads) + (threads == 1 ? "thread" : "threads");
    state.counters[name] = times.medianShare();
}
BENCHMARK(BM_MakeSliceDIB16)->Arg(1)->Arg(4)->Iterations(101)->Unit(benchmark::kMillisecond);

} // namespace bitmapslicebench

int main(int argc, char** argv) {
    bench_support::PrivateStore store("bitmap-slice-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
