// Export-level timings of an operation that makes a new image: the export
// called on ready source images (result created, computed and in the store),
// timed, then the result deleted outside the timing; against an OpenCV call
// through Python on random arrays of the same shape in the same run, which
// returns a new array just as the export returns a new image. Header-only.
#pragma once

#include "imagestore/imagestore.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

inline double MedianSeconds(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

// The median time of `rounds` calls of the export `make`; each result is
// deleted after its timing. Negative when the export fails.
inline double ExportSeconds(const std::function<MM_IMAGE_HANDLE()>& make, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const MM_IMAGE_HANDLE result = make();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result == 0)
            return -1;
        MM_DeleteImage(result);
    }
    return MedianSeconds(times);
}

// The rounds of a shape: `rounds` at 2048 x 2048 and proportionally more
// for smaller images, so that every shape's median is taken over about the
// same work (the median of a few short calls swings with the machine's load,
// and the sizes around 1 MiB are compared with each other).
inline int RoundsForShape(int rounds, int width, int height) {
    const double scale = 2048.0 * 2048.0 / (double(width) * double(height));
    return scale > 1 ? int(rounds * scale) : rounds;
}

// Medians of OpenCV calls in Python, one "name seconds" line per entry of
// `calls` (name to a Python expression over the arrays `a` and `b`, random
// `dtype` arrays of height x width), each over `rounds` calls.
inline std::map<std::string, double> OpenCvTimings(const std::map<std::string, std::string>& calls,
                                                   const char* dtype, int width, int height,
                                                   int rounds, bool singleThread) {
    std::string script = "import sys, time\n"
                         "import numpy as np, cv2\n"
                         "w, h, rounds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])\n"
                         "if sys.argv[4] == '1':\n"
                         "    cv2.setNumThreads(1)\n"
                         "rng = np.random.default_rng(5)\n"
                         "dt = np." +
                         std::string(dtype) +
                         "\n"
                         "top = np.iinfo(dt).max + 1\n"
                         "a = rng.integers(0, top, (h, w), dtype=dt)\n"
                         "b = rng.integers(0, top, (h, w), dtype=dt)\n"
                         "def median(f):\n"
                         "    f()\n"
                         "    ts = []\n"
                         "    for _ in range(rounds):\n"
                         "        t = time.perf_counter()\n"
                         "        f()\n"
                         "        ts.append(time.perf_counter() - t)\n"
                         "    ts.sort()\n"
                         "    return ts[len(ts) // 2]\n";
    for (const auto& [name, call] : calls)
        script += "print('" + name + "', median(lambda: " + call + "))\n";
    return PythonTimings(script,
                         {std::to_string(width), std::to_string(height), std::to_string(rounds),
                          singleThread ? "1" : "0"},
                         singleThread);
}

// Sets the counters of one export against its OpenCV call: "vs_cv2" (our
// time over OpenCV's, both single-threaded), "vs_cv2_default_threads" (ours
// over OpenCV at its default thread count) and "ns_per_pixel".
inline void SetExportCounters(benchmark::State& state, double ours, double single, double threaded,
                              double pixels) {
    if (ours <= 0 || single <= 0) {
        state.SkipWithError("export or reference failed");
        return;
    }
    state.counters["vs_cv2"] = ours / single;
    if (threaded > 0)
        state.counters["vs_cv2_default_threads"] = ours / threaded;
    state.counters["ns_per_pixel"] = ours * 1e9 / pixels;
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["cv2_ms"] = single * 1e3;
}

} // namespace bench_support
