// The 3x3 filters on 2048 x 2048 planes, locked and with the result made
// before timing, each plane filtered by the export's own step (the median
// in the lanes of its class, the result's filter pass otherwise), against OpenCV's matching call on
// the same arrays (border pixels repeated), both single-threaded, in the same run. Counters:
//   speed_vs_opencv            OpenCV's time over ours, one thread each
//                              (target: 1.0 or more)
//   default_threads_vs_opencv  the same with OpenCV's default thread count
//                              (reported, no target)
// Each figure is a median over the iterations, ours and OpenCV's timed
// alternately. The mean is compared with cv::blur, the median with
// cv::medianBlur and the dilation with cv::dilate.
#include "filter_plane.h"

#include "pixelfamily/factory.h"
#include "pixelfamily/filter_kernel.h"

#include "bench_store.h"
#include "imagestore/imagestore.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFilterSide = 2048;

std::unique_ptr<pixelfamily::TImage> NewFilterPlane(ImageType type) {
    MM_IMAGE_HANDLE image = bench_support::PrivateStore::waitForLeaves(
        [&] { return MM_CreateStack(kFilterSide, kFilterSide, 1, type, 1); });
    return image != 0 ? pixelfamily::CreatePolymorphicImage(image) : nullptr;
}

cv::Mat FilterMat(pixelfamily::TImage& image) {
    const int depth = image.Type == MM_16_BIT_GREY ? CV_16U : CV_8U;
    return cv::Mat(image.Height, image.Width, depth, image.DataStart);
}

struct FilterPlanes {
    std::unique_ptr<pixelfamily::TImage> source, result;
};

// Released before the store closes.
FilterPlanes g_bytes, g_words;

// A random source plane over the type's whole range and its result plane.
FilterPlanes& FilterPlanesOf(ImageType type) {
    FilterPlanes& p = type == MM_16_BIT_GREY ? g_words : g_bytes;
    if (!p.source) {
        p.source = NewFilterPlane(type);
        p.result = NewFilterPlane(type);
        std::mt19937 random(11);
        const std::size_t count = std::size_t(kFilterSide) * kFilterSide;
        if (type == MM_16_BIT_GREY) {
            auto* px = reinterpret_cast<std::uint16_t*>(p.source->DataStart);
            for (std::size_t i = 0; i < count; ++i)
                px[i] = std::uint16_t(random());
        } else {
            for (std::size_t i = 0; i < count; ++i)
                p.source->DataStart[i] = std::uint8_t(random());
        }
    }
    return p;
}

double FilterSeconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double FilterMedian(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void CompareFilter(benchmark::State& state, ImageType type, int filter,
                   const std::function<void(const cv::Mat&, cv::Mat&)>& opencv) {
    FilterPlanes& p = FilterPlanesOf(type);
    cv::Mat a = FilterMat(*p.source), r = FilterMat(*p.result);
    p.result->SetFilterType(filter);
    std::vector<double> mine, single, threaded;
    const int defaultThreads = cv::getNumThreads();
    for (auto _ : state) {
        const double t = FilterSeconds([&] { smoothing::FilterPlane(*p.result, *p.source); });
        state.SetIterationTime(t);
        mine.push_back(t);
        cv::setNumThreads(1);
        single.push_back(FilterSeconds([&] { opencv(a, r); }));
        cv::setNumThreads(defaultThreads);
        threaded.push_back(FilterSeconds([&] { opencv(a, r); }));
    }
    state.counters["speed_vs_opencv"] = FilterMedian(single) / FilterMedian(mine);
    state.counters["default_threads_vs_opencv"] = FilterMedian(threaded) / FilterMedian(mine);
    state.counters["pixels_per_s"] =
        benchmark::Counter(double(kFilterSide) * kFilterSide * double(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void Blur(const cv::Mat& a, cv::Mat& r) {
    cv::blur(a, r, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}
void MedianBlur(const cv::Mat& a, cv::Mat& r) {
    cv::medianBlur(a, r, 3);
}
void Dilate(const cv::Mat& a, cv::Mat& r) {
    cv::dilate(a, r, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
}

void BM_Average8(benchmark::State& state) {
    CompareFilter(state, MM_8_BIT_GREY, pixelfamily::Average, Blur);
}
void BM_Average16(benchmark::State& state) {
    CompareFilter(state, MM_16_BIT_GREY, pixelfamily::Average, Blur);
}
void BM_Median8(benchmark::State& state) {
    CompareFilter(state, MM_8_BIT_GREY, pixelfamily::Median, MedianBlur);
}
void BM_Median16(benchmark::State& state) {
    CompareFilter(state, MM_16_BIT_GREY, pixelfamily::Median, MedianBlur);
}
void BM_Dialate8(benchmark::State& state) {
    CompareFilter(state, MM_8_BIT_GREY, pixelfamily::Dialate, Dilate);
}
void BM_Dialate16(benchmark::State& state) {
    CompareFilter(state, MM_16_BIT_GREY, pixelfamily::Dialate, Dilate);
}

BENCHMARK(BM_Average8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Average16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dialate8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dialate16)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench_support::PrivateStore store("smoothing-bench");
    if (!store.ready())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bytes = {};
    g_words = {};
    return 0;
}
