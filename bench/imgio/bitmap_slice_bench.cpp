// MakeSliceDIB of a 2048 x 2048 16-bit plane (the bitmap kept from call to
// call, as a display does) against memcpy of the plane's bytes in the same
// run; prints its share of memcpy's bandwidth.
#include "dib_slice.h"

#include "imagestore/imagestore.h"
#include "tonecompat/tonecompat.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace bitmapslicebench {

namespace fs = std::filesystem;

constexpr uint32_t kSide = 2048;
constexpr size_t kPlaneBytes = size_t{kSide} * kSide * 2;

fs::path g_root;

template <class F> double secondsOf(F&& f) {
    const auto a = std::chrono::steady_clock::now();
    f();
    const auto b = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(b - a).count();
}

MM_IMAGE_HANDLE sixteenBitPlane() {
    fs::create_directories(g_root / "registry/HKLM/Software/Tarvine/DU50/Default");
    if (MM_Initialise() != 1)
        return 0;
    const MM_IMAGE_HANDLE image = MM_CreateImage(kSide, kSide, MM_16_BIT_GREY, 256);
    MM_VECTOR at{};
    for (int i = 0; i < 10000 && MM_GetData(image, at) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint16_t> plane(size_t{kSide} * kSide);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<uint16_t>(i * 7);
    MM_WriteBufferToLeaf(image, at, plane.data(), static_cast<uint32_t>(kPlaneBytes));
    MM_SetMapMin(image, 0);
    MM_SetMapMax(image, 65535);
    MAP_InitialiseMap(image);
    return image;
}

void BM_MakeSliceDIB16(benchmark::State& state) {
    static const MM_IMAGE_HANDLE image = sixteenBitPlane();
    if (!image) {
        state.SkipWithError("no image store");
        return;
    }
    std::vector<uint8_t> in(kPlaneBytes, 3), copy(kPlaneBytes);
    HGLOBAL block = imgio::MakeSliceDIB(image, MM_VECTOR{}, 0);
    double kernel = 0, reference = 0;
    for (auto _ : state) {
        kernel += secondsOf([&] { block = imgio::MakeSliceDIB(image, MM_VECTOR{}, block); });
        reference += secondsOf([&] { std::memcpy(copy.data(), in.data(), kPlaneBytes); });
        benchmark::DoNotOptimize(copy.data());
    }
    GlobalFree(block);
    state.counters["share_of_memcpy"] = reference / kernel;
}
BENCHMARK(BM_MakeSliceDIB16)->Unit(benchmark::kMillisecond);

} // namespace bitmapslicebench

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/bitmap-slice-bench-XXXXXX";
    bitmapslicebench::g_root = mkdtemp(tmpl);
    setenv("TARVINE_REGISTRY_ROOT", (bitmapslicebench::g_root / "registry").c_str(), 1);
    setenv("TARVINE_SHM_DIR", (bitmapslicebench::g_root / "shm").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MM_Uninitialise();
    std::error_code ec;
    std::filesystem::remove_all(bitmapslicebench::g_root, ec);
    return 0;
}
