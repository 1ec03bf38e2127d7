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

// The median of one OpenCV call's timing (see OpenCvTimings); negative when
// Python or OpenCV cannot be run.
inline double OpenCvSeconds(const std::string& name, const std::string& call, const char* dtype,
                            int width, int height, int rounds, bool singleThread) {
    const auto timings = OpenCvTimings({{name, call}}, dtype, width, height, rounds, singleThread);
    const auto it = timings.find(name);
    return it != timings.end() ? it->second : -1;
}

// One export against its OpenCV call `call` on `dtype` arrays of width x
// height, in three alternating blocks (ours, OpenCV on one thread, OpenCV at
// its default thread count), each the median of `rounds` calls. Counters:
// "vs_cv2" (our time over OpenCV's, both single-threaded) and
// "vs_cv2_default_threads" (ours over OpenCV at its default thread count),
// each the median of the blocks' ratios, so that a change in the machine's
// load between the two sides falls out; "ns_per_pixel", "ours_ms" and
// "cv2_ms" from the median block times.
inline void CompareExport(benchmark::State& state, const std::function<MM_IMAGE_HANDLE()>& make,
                          const std::string& call, const char* dtype, int width, int height,
                          int rounds) {
    constexpr int kBlocks = 3;
    std::vector<double> ours, single, vsSingle, vsThreaded;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            const double mine = ExportSeconds(make, rounds);
            const double one = OpenCvSeconds("call", call, dtype, width, height, rounds, true);
            const double many = OpenCvSeconds("call", call, dtype, width, height, rounds, false);
            if (mine <= 0 || one <= 0) {
                state.SkipWithError("export or reference failed");
                return;
            }
            ours.push_back(mine);
            single.push_back(one);
            vsSingle.push_back(mine / one);
            if (many > 0)
                vsThreaded.push_back(mine / many);
        }
        state.SetIterationTime(MedianSeconds(ours));
    }
    state.counters["vs_cv2"] = MedianSeconds(vsSingle);
    if (!vsThreaded.empty())
        state.counters["vs_cv2_default_threads"] = MedianSeconds(vsThreaded);
    state.counters["ns_per_pixel"] = MedianSeconds(ours) * 1e9 / (double(width) * height);
    state.counters["ours_ms"] = MedianSeconds(ours) * 1e3;
    state.counters["cv2_ms"] = MedianSeconds(single) * 1e3;
}

} // namespace bench_support
