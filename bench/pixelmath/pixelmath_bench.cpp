// The plane operations on 2048 x 2048 planes, locked before timing, against
// OpenCV's matching call on the same arrays, both single-threaded, in the
// same run. Counters:
//   speed_vs_opencv            OpenCV's time over ours, one thread each
//                              (target: 1.0 or more)
//   default_threads_vs_opencv  the same with OpenCV's default thread count
//                              (reported, no target)
//   bandwidth_vs_memcpy        16-bit image plus image: bytes moved per
//                              second over memcpy's (target: 0.7 or more)
// In these, both sides write into an existing destination whose pages are
// already touched: ours the result image's locked plane, OpenCV the same
// memory as a cv::Mat of the right size and type, which it writes into
// without reallocating.
// BM_Grey16PlusImageNewResult is the other case: ours into a new image's
// plane, its leaf not yet written, and OpenCV into an empty cv::Mat it
// allocates; both pay for first touching the result (no target).
// BM_AddImageImageStack times the export AL_AddImageImage end to end on two
// 2048 x 2048 x 16 16-bit stacks (result made, planes locked, progress
// reported, result deleted after timing); it has no reference.
// Each figure is a median over the iterations, ours and OpenCV's timed
// alternately.
#include "pixelfamily/factory.h"
#include "pixelmath/pixelmath.h"

#include "bench_store.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace pixelfamily;

namespace {

constexpr int kSide = 2048;

// A new single-plane image whose leaf exists, as a family object.
std::unique_ptr<TImage> NewPlane(ImageType type) {
    MM_IMAGE_HANDLE image = bench_support::PrivateStore::waitForLeaves(
        [&] { return MM_CreateStack(kSide, kSide, 1, type, 1); });
    return image != 0 ? CreatePolymorphicImage(image) : nullptr;
}

cv::Mat AsMat(TImage& image) {
    const int depth = image.Type == MM_32_BIT_FLOAT ? CV_32F : CV_16U;
    return cv::Mat(image.Height, image.Width, depth, image.DataStart);
}

struct Planes {
    std::unique_ptr<TImage> a, b, result;
};

// Released before the store closes.
Planes g_grey, g_real;

// Random planes of one type: 16-bit over the whole range (divisors
// included zeros), float in -1e4..1e4.
Planes& PlanesOf(ImageType type) {
    Planes& p = type == MM_32_BIT_FLOAT ? g_real : g_grey;
    if (!p.a) {
        p.a = NewPlane(type);
        p.b = NewPlane(type);
        p.result = NewPlane(type);
        std::mt19937 random(7);
        for (TImage* image : {p.a.get(), p.b.get()}) {
            const std::size_t count = std::size_t(kSide) * kSide;
            if (type == MM_32_BIT_FLOAT) {
                std::uniform_real_distribution<float> value(-1e4f, 1e4f);
                auto* px = reinterpret_cast<float*>(image->DataStart);
                for (std::size_t i = 0; i < count; ++i)
                    px[i] = value(random);
            } else {
                std::uniform_int_distribution<int> value(0, 65535);
                auto* px = reinterpret_cast<std::uint16_t*>(image->DataStart);
                for (std::size_t i = 0; i < count; ++i)
                    px[i] = std::uint16_t(value(random));
            }
        }
    }
    return p;
}

double Seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Times ours against OpenCV's call, alternately; the benchmark's own time
// is ours.
void Compare(benchmark::State& state, const std::function<void()>& ours,
             const std::function<void()>& opencv) {
    std::vector<double> mine, single, threaded;
    const int defaultThreads = cv::getNumThreads();
    for (auto _ : state) {
        const double t = Seconds(ours);
        state.SetIterationTime(t);
        mine.push_back(t);
        cv::setNumThreads(1);
        single.push_back(Seconds(opencv));
        cv::setNumThreads(defaultThreads);
        threaded.push_back(Seconds(opencv));
    }
    state.counters["speed_vs_opencv"] = Median(single) / Median(mine);
    state.counters["default_threads_vs_opencv"] = Median(threaded) / Median(mine);
    state.counters["pixels_per_s"] = benchmark::Counter(
        double(kSide) * kSide * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Grey16PlusImage(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), b = AsMat(*p.b), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Add(p.a.get(), p.b.get()); }, [&] { cv::add(a, b, r); });
    // Two planes read, one written, against memcpy's one read and one write.
    const std::size_t bytes = std::size_t(p.a->LineSize) * kSide;
    std::vector<char> from(bytes, 1), to(bytes);
    std::vector<double> copy, add;
    for (int i = 0; i < 20; ++i) {
        copy.push_back(Seconds([&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }));
        add.push_back(Seconds([&] { p.result->Add(p.a.get(), p.b.get()); }));
    }
    state.counters["bandwidth_vs_memcpy"] = (3.0 / Median(add)) / (2.0 / Median(copy));
}

void BM_Grey16PlusImageNewResult(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), b = AsMat(*p.b);
    std::vector<double> mine, single;
    const int defaultThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    for (auto _ : state) {
        std::unique_ptr<TImage> result = NewPlane(MM_16_BIT_GREY);
        if (!result) {
            state.SkipWithError("no result image");
            break;
        }
        const double t = Seconds([&] { result->Add(p.a.get(), p.b.get()); });
        state.SetIterationTime(t);
        mine.push_back(t);
        const MM_IMAGE_HANDLE handle = result->ImageHandle;
        result.reset();
        MM_DeleteImage(handle);
        cv::Mat fresh;
        single.push_back(Seconds([&] { cv::add(a, b, fresh); }));
    }
    cv::setNumThreads(defaultThreads);
    if (!mine.empty())
        state.counters["speed_vs_opencv"] = Median(single) / Median(mine);
}

void BM_Grey16MinusImage(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), b = AsMat(*p.b), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Subtract(p.a.get(), p.b.get()); }, [&] { cv::subtract(a, b, r); });
}

void BM_Grey16PlusConstant(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Add(p.a.get(), 1000.0f); },
        [&] { cv::add(a, cv::Scalar(1000.0), r); });
}

void BM_Grey16TimesConstant(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Multiply(p.a.get(), 1.7f); },
        [&] { cv::multiply(a, cv::Scalar(1.7), r); });
}

void BM_Grey16DividedByConstant(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Divide(p.a.get(), 3.0f); },
        [&] { cv::divide(a, cv::Scalar(3.0), r); });
}

void BM_Grey16DividedByImage(benchmark::State& state) {
    Planes& p = PlanesOf(MM_16_BIT_GREY);
    cv::Mat a = AsMat(*p.a), b = AsMat(*p.b), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Divide(p.a.get(), p.b.get()); }, [&] { cv::divide(a, b, r); });
}

void BM_Float32PlusImage(benchmark::State& state) {
    Planes& p = PlanesOf(MM_32_BIT_FLOAT);
    cv::Mat a = AsMat(*p.a), b = AsMat(*p.b), r = AsMat(*p.result);
    Compare(
        state, [&] { p.result->Add(p.a.get(), p.b.get()); }, [&] { cv::add(a, b, r); });
}

// Two stacks of random planes, made once.
MM_IMAGE_HANDLE g_stackA = 0, g_stackB = 0;
constexpr std::uint32_t kStackDepth = 16;

MM_IMAGE_HANDLE RandomStack(std::uint32_t seed) {
    const MM_IMAGE_HANDLE image = bench_support::PrivateStore::waitForLeaves(
        [&] { return MM_CreateStack(kSide, kSide, kStackDepth, MM_16_BIT_GREY, 1); });
    std::mt19937 random(seed);
    std::vector<std::uint16_t> plane(std::size_t(kSide) * kSide);
    for (std::uint32_t z = 0; z < kStackDepth; ++z) {
        for (auto& v : plane)
            v = std::uint16_t(random());
        MM_VECTOR at{};
        at.Position[2] = z;
        MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size() * 2));
    }
    return image;
}

void BM_AddImageImageStack(benchmark::State& state) {
    if (g_stackA == 0) {
        g_stackA = RandomStack(1);
        g_stackB = RandomStack(2);
    }
    MM_NDROI all{};
    all.v_EndIndex.Position[2] = kStackDepth - 1;
    for (auto _ : state) {
        MM_IMAGE_HANDLE result = 0;
        state.SetIterationTime(Seconds([&] {
            result = AL_AddImageImage(g_stackA, &all, g_stackB, &all, MM_16_BIT_GREY, "");
        }));
        if (result == 0)
            state.SkipWithError("AL_AddImageImage failed");
        MM_DeleteImage(result);
    }
    state.counters["planes_per_s"] = benchmark::Counter(
        double(kStackDepth) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Grey16PlusImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16PlusImageNewResult)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_Grey16MinusImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16PlusConstant)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16TimesConstant)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16DividedByConstant)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey16DividedByImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Float32PlusImage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddImageImageStack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("pixelmath-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_grey = {};
    g_real = {};
    return 0;
}
