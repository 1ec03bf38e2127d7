// The ratio of two 2048 x 2048 16-bit images, in one run with its
// references. Counters:
//   speed_vs_numpy       numpy's time over ours for the whole ratio: ours
//                        RatioDiadic end to end (result and work images
//                        made, header copied, progress reported, result
//                        deleted after timing), numpy a.astype(float64) /
//                        b.astype(float64), the zero, negative and NaN
//                        quotients masked to 0 and the result made float32,
//                        one thread (target: 1.0 or more)
//   bandwidth_vs_memcpy  the pixel pass alone on locked planes (two 16-bit
//                        planes read, one float plane written: the bytes it
//                        must move) per second over memcpy's bytes moved per
//                        second (target: 0.4 or more)
// Each figure is a median over the iterations, ours and the reference timed
// alternately.
#include "engine/ratio_engine.h"
#include "family/qfactory.h"

#include "bench_store.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Sources {
    MM_IMAGE_HANDLE numerator = 0;
    MM_IMAGE_HANDLE denominator = 0;
    std::vector<std::uint16_t> a, b;
};

// Random 16-bit planes of side x side, zeros among them.
Sources MakeSources(int side = kSide) {
    const std::size_t pixels = std::size_t(side) * std::size_t(side);
    Sources s;
    std::mt19937 random(7);
    s.a.resize(pixels);
    s.b.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        s.a[i] = std::uint16_t(random() % 65536);
        s.b[i] = std::uint16_t(random() % 16 == 0 ? 0 : random() % 65536);
    }
    const auto edge = std::uint32_t(side);
    s.numerator = bench_support::PrivateStore::createStack(edge, edge, 1, MM_16_BIT_GREY);
    s.denominator = bench_support::PrivateStore::createStack(edge, edge, 1, MM_16_BIT_GREY);
    MM_WriteBufferToLeaf(s.numerator, MM_VECTOR{}, s.a.data(), std::uint32_t(pixels * 2));
    MM_WriteBufferToLeaf(s.denominator, MM_VECTOR{}, s.b.data(), std::uint32_t(pixels * 2));
    return s;
}

const char* const kNumpyRatio = R"PY(
import sys, time, numpy as np
a = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(2048, 2048)
b = np.fromfile(sys.argv[2], dtype=np.uint16).reshape(2048, 2048)
def ratio():
    with np.errstate(divide='ignore', invalid='ignore'):
        q = a.astype(np.float64) / b.astype(np.float64)
        q[(b == 0) | np.isnan(q) | (q < 0)] = 0
        return q.astype(np.float32)
ratio()
times = []
for _ in range(int(sys.argv[3])):
    t = time.perf_counter()
    ratio()
    times.append(time.perf_counter() - t)
print('ratio', sorted(times)[len(times) // 2])
)PY";

void BM_RatioDiadic16(benchmark::State& state) {
    bench_support::PrivateStore store("quotient-bench");
    if (!store.ready()) {
        state.SkipWithError("no image store");
        return;
    }
    const Sources s = MakeSources();
    bench_support::ReferenceDataFile aFile(s.a.data(), kPixels * 2);
    bench_support::ReferenceDataFile bFile(s.b.data(), kPixels * 2);
    std::vector<double> mine, numpy;
    for (auto _ : state) {
        MM_IMAGE_HANDLE result = 0;
        mine.push_back(
            Seconds([&] { result = quotient::RatioDiadic(s.numerator, s.denominator); }));
        state.PauseTiming();
        if (result == 0) {
            state.SkipWithError("no ratio image");
            break;
        }
        MM_DeleteImage(result);
        const double reference =
            bench_support::PythonTiming(kNumpyRatio, "ratio", {aFile.path(), bFile.path(), "3"});
        if (reference > 0)
            numpy.push_back(reference);
        state.ResumeTiming();
    }
    if (!numpy.empty())
        state.counters["speed_vs_numpy"] = Median(numpy) / Median(mine);
    state.counters["ms_ours"] = Median(mine) * 1e3;
    if (!numpy.empty())
        state.counters["ms_numpy"] = Median(numpy) * 1e3;
}
BENCHMARK(BM_RatioDiadic16)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* const kNumpyFloatDivide = R"PY(
import sys, time, numpy as np
side = int(sys.argv[3])
a = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(side, side)
b = np.fromfile(sys.argv[2], dtype=np.uint16).reshape(side, side)
def divide():
    with np.errstate(divide='ignore', invalid='ignore'):
        return np.divide(a, b, dtype=np.float32)
divide()
times = []
for _ in range(int(sys.argv[4])):
    t = time.perf_counter()
    divide()
    times.append(time.perf_counter() - t)
print('divide', sorted(times)[len(times) // 2])
)PY";

// RatioDiadic of two 1024 x 1024 16-bit images end to end, as a call from
// the host makes it, against numpy's float32 divide of the two arrays into
// a new array, one thread. Counter "vs_numpy_float32": our median time over
// numpy's (target 2 or less): what a call costs beyond its pixels' work.
void BM_RatioDiadic1024(benchmark::State& state) {
    bench_support::PrivateStore store("quotient-bench");
    if (!store.ready()) {
        state.SkipWithError("no image store");
        return;
    }
    constexpr int kSmall = 1024;
    const Sources s = MakeSources(kSmall);
    bench_support::ReferenceDataFile aFile(s.a.data(), s.a.size() * 2);
    bench_support::ReferenceDataFile bFile(s.b.data(), s.b.size() * 2);
    MM_DeleteImage(quotient::RatioDiadic(s.numerator, s.denominator));
    std::vector<double> mine;
    for (auto _ : state) {
        MM_IMAGE_HANDLE result = 0;
        mine.push_back(
            Seconds([&] { result = quotient::RatioDiadic(s.numerator, s.denominator); }));
        state.PauseTiming();
        if (result == 0) {
            state.SkipWithError("no ratio image");
            break;
        }
        MM_DeleteImage(result);
        state.ResumeTiming();
    }
    const double numpy = bench_support::PythonTiming(
        kNumpyFloatDivide, "divide", {aFile.path(), bFile.path(), std::to_string(kSmall), "41"});
    if (numpy > 0)
        state.counters["vs_numpy_float32"] = Median(mine) / numpy;
    state.counters["ms_ours"] = Median(mine) * 1e3;
    if (numpy > 0)
        state.counters["ms_numpy"] = numpy * 1e3;
}
BENCHMARK(BM_RatioDiadic1024)->Iterations(41)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixelPass16(benchmark::State& state) {
    bench_support::PrivateStore store("quotient-bench");
    if (!store.ready()) {
        state.SkipWithError("no image store");
        return;
    }
    const Sources s = MakeSources();
    const MM_IMAGE_HANDLE resultImage =
        bench_support::PrivateStore::createStack(kSide, kSide, 1, MM_32_BIT_FLOAT);
    auto numerator = quotient::CreatePolymorphicImage(s.numerator);
    auto denominator = quotient::CreatePolymorphicImage(s.denominator);
    auto result = quotient::CreatePolymorphicImage(resultImage);
    const std::size_t bytes = kPixels * 4;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    std::vector<double> pass, copy;
    for (auto _ : state) {
        pass.push_back(Seconds([&] { result->Divide(numerator.get(), denominator.get()); }));
        copy.push_back(Seconds([&] { std::memcpy(to.data(), from.data(), bytes); }));
        benchmark::DoNotOptimize(to.data());
    }
    // Two 16-bit planes read and one float plane written against memcpy's
    // float plane read and written.
    const double passBytes = double(kPixels) * (2 + 2 + 4);
    const double copyBytes = double(bytes) * 2;
    state.counters["bandwidth_vs_memcpy"] = (passBytes / Median(pass)) / (copyBytes / Median(copy));
    state.counters["ms_pass"] = Median(pass) * 1e3;
}
BENCHMARK(BM_PixelPass16)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
