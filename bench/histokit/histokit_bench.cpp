// Counting a 2048 x 2048 plane into a histogram, 16-bit (65536 bins) and
// 8-bit (256 bins), against numpy.bincount(minlength=N) and cv2.calcHist
// timed in the same run, both sides single-threaded: counters
// speed_vs_numpy and speed_vs_opencv, target at least 1; OpenCV at its
// default thread count is reported as default_threads_vs_opencv (no
// target).
#include "histogram_counts.h"

#include <benchmark/benchmark.h>

#include "python_timings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;

// One plane per sample type, made on first use. The references read the same samples from files,
// so both sides count identical data.
template <class T> const std::vector<T>& Plane() {
    static const std::vector<T> plane = [] {
        std::mt19937 rng(39);
        // The values gather around 30 % of the range: mean 76.5 and deviation 25.5 for 8 bits, 19
        // 660.5 and 6553.5 for 16 bits. Neighbouring samples therefore often fall into different
        // bins.
        const double top = sizeof(T) == 1 ? 255.0 : 65535.0;
        std::normal_distribution<double> body(top * 0.3, top * 0.1);
        std::vector<T> p(std::size_t(kSide) * kSide);
        for (auto& v : p)
            v = T(std::clamp(body(rng), 0.0, top));
        return p;
    }();
    return plane;
}

// Seconds of the references by name ("numpy_16", "opencv_single_8", ...);
// empty when python, numpy or OpenCV cannot be run.
const std::map<std::string, double>& References() {
    // Python is started once, on the first call, and both benchmarks share the result. That call
    // comes from Ratio, after the timing loop, so Python does not compete with the loop being
    // measured.
    static const std::map<std::string, double> times = [] {
        // The size is in bytes, hence the factor 2 for 16-bit samples. Both file objects live
        // until the script has returned.
        const bench_support::ReferenceDataFile file16(Plane<uint16_t>().data(),
                                                      Plane<uint16_t>().size() * 2);
        const bench_support::ReferenceDataFile file8(Plane<uint8_t>().data(),
                                                     Plane<uint8_t>().size());
        const std::string side = std::to_string(kSide);
        // The printed names are the keys Ratio looks up, so the two must agree. OpenCV's
        // default-thread timings come before setNumThreads(1), which holds for the rest of the
        // script. calcHist's upper limit is exclusive, so 65536 and 256 take in the highest sample
        // value.
        const std::string script =
            std::string(bench_support::kPythonBest) +
            "import sys, numpy as np, cv2\n"
            "p16 = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(" +
            side + ", " + side +
            ")\n"
            "p8 = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(" +
            side + ", " + side +
            ")\n"
            "print('numpy_16', best(lambda: np.bincount(p16.ravel(), minlength=65536)))\n"
            "print('numpy_8', best(lambda: np.bincount(p8.ravel(), minlength=256)))\n"
            "c16 = lambda: cv2.calcHist([p16], [0], None, [65536], [0, 65536])\n"
            "c8 = lambda: cv2.calcHist([p8], [0], None, [256], [0, 256])\n"
            "print('opencv_default_16', best(c16))\n"
            "print('opencv_default_8', best(c8))\n"
            "cv2.setNumThreads(1)\n"
            "print('opencv_single_16', best(c16))\n"
            "print('opencv_single_8', best(c8))\n";
        // The order of the paths matters: the script takes the 16-bit plane as argv[1] and the
        // 8-bit one as argv[2].
        return bench_support::PythonTimings(script, {file16.path(), file8.path()});
    }();
    return times;
}

// Speed is the reference's time over ours: 6 ms against 3 ms gives 2. When the reference is absent
// or zero, the counter is left out instead of showing a false value.
void Ratio(benchmark::State& state, const char* counter, const std::string& reference,
           double ours) {
    const auto it = References().find(reference);
    if (it != References().end() && it->second > 0)
        state.counters[counter] = it->second / ours;
}

template <class T> void BM_CountPlane(benchmark::State& state) {
    constexpr bool wide = sizeof(T) == 2;
    constexpr std::uint32_t bins = wide ? 65536 : 256;
    const std::string bits = wide ? "16" : "8";
    std::vector<std::uint32_t> counts(bins);
    // The best pass is tracked by hand because the references report their best, while the
    // framework reports a mean.
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A fresh histogram each time, as each calculation allocates one.
        std::fill(counts.begin(), counts.end(), 0u);
        histokit::CountPlane(Plane<T>().data(), Plane<T>().size(), wide ? 5 : 3, counts.data(),
                             bins);
        // Makes the counts look used, so the counting cannot be optimised away.
        benchmark::DoNotOptimize(counts.data());
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["ours_ms"] = best * 1e3;
    Ratio(state, "speed_vs_numpy", "numpy_" + bits, best);
    Ratio(state, "speed_vs_opencv", "opencv_single_" + bits, best);
    Ratio(state, "default_threads_vs_opencv", "opencv_default_" + bits, best);
}
BENCHMARK(BM_CountPlane<uint16_t>)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CountPlane<uint8_t>)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
