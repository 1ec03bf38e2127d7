// Export-level timings of an operation that makes a new image: the export
// called on ready source images (result created, computed and in the store),
// timed, then the result deleted outside the timing; against an OpenCV call
// in a Python process kept beside this one, on random arrays of the same
// shape, which returns a new array just as the export returns a new image.
// The sides take short turns, so that a spell of load or of a slow processor
// falls on every side alike. Header-only.
#pragma once

#include "imagestore/imagestore.h"
#include "python_turns.h"
#include "rotating_turns.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace bench_support {

// The seconds of one call of the export `make`, its result deleted after
// the timing; negative when the export fails.
inline double ExportCallSeconds(const std::function<MM_IMAGE_HANDLE()>& make) {
    MM_IMAGE_HANDLE result = 0;
    const double seconds = SecondsOf([&] { result = make(); });
    if (result == 0)
        return -1;
    MM_DeleteImage(result);
    return seconds;
}

// A script for PythonTurns whose rounds["call"] runs the Python expression
// `call` over `a` and `b`, random `dtype` arrays of height x width, with
// OpenCV held to one thread when its third argument is "1".
inline std::string OpenCvTurnsScript(const std::string& call, const char* dtype) {
    return "import sys\n"
           "import numpy as np, cv2\n"
           "w, h = int(sys.argv[1]), int(sys.argv[2])\n"
           "if sys.argv[3] == '1':\n"
           "    cv2.setNumThreads(1)\n"
           "rng = np.random.default_rng(5)\n"
           "dt = np." +
           std::string(dtype) +
           "\n"
           "top = np.iinfo(dt).max + 1\n"
           "a = rng.integers(0, top, (h, w), dtype=dt)\n"
           "b = rng.integers(0, top, (h, w), dtype=dt)\n"
           "rounds = {'call': lambda: " +
           call + "}\n";
}

// A side whose turn is `calls` consecutive calls of `once`, giving their
// median seconds; negative when a call fails.
inline TurnSide TurnOfCalls(int calls, std::function<double()> once) {
    return [calls, once = std::move(once)] {
        std::vector<double> times;
        for (int i = 0; i < calls; ++i) {
            const double seconds = once();
            if (seconds < 0)
                return -1.0;
            times.push_back(seconds);
        }
        return Median(std::move(times));
    };
}

// One export against its OpenCV call `call` on `dtype` arrays of width x
// height. Each benchmark iteration is a round of turns: ours, OpenCV on one
// thread and OpenCV at its default thread count, each `calls` calls in a row
// (so that each side's median call finds its own data in the caches, as
// when it runs alone), the first side moving on by one from round to round.
// Counters: "vs_cv2" (the median over the rounds of our time over OpenCV's,
// both single-threaded), "vs_cv2_default_threads" (ours over OpenCV at its
// default thread count), "ns_per_pixel", "ours_ms" and "cv2_ms" from the
// median times.
inline void CompareExport(benchmark::State& state, const std::function<MM_IMAGE_HANDLE()>& make,
                          const std::string& call, const char* dtype, int width, int height,
                          int calls) {
    const std::string script = OpenCvTurnsScript(call, dtype);
    const std::string w = std::to_string(width), h = std::to_string(height);
    PythonTurns one(script, {w, h, "1"});
    PythonTurns many(script, {w, h, "0"}, false);
    if (!one.ready()) {
        state.SkipWithError("python3 with numpy and cv2 cannot be run");
        return;
    }
    std::vector<TurnSide> sides = {TurnOfCalls(calls, [&] { return ExportCallSeconds(make); }),
                                   TurnOfCalls(calls, [&] { return one.time("call"); })};
    if (many.ready())
        sides.push_back(TurnOfCalls(calls, [&] { return many.time("call"); }));
    const auto times = RotatingTurns(state, sides);
    if (times.empty())
        return;
    state.counters["vs_cv2"] = MedianRatio(times[0], times[1]);
    if (times.size() == 3)
        state.counters["vs_cv2_default_threads"] = MedianRatio(times[0], times[2]);
    state.counters["ns_per_pixel"] = Median(times[0]) * 1e9 / (double(width) * height);
    state.counters["ours_ms"] = Median(times[0]) * 1e3;
    state.counters["cv2_ms"] = Median(times[1]) * 1e3;
}

// Whether an export pays a step once its result passes a size: `below` and
// `above` make its result on a shape just below and just above that size,
// of `belowPixels` and `abovePixels` pixels. Each benchmark iteration is a
// round of two turns of `calls` calls in a row, one turn a shape, the first
// of the two alternating. Counters: "step" (the median over the rounds of
// the cost per pixel above over the cost per pixel below: 1 when there is
// no step), "below_ns_per_pixel" and "above_ns_per_pixel" from the median
// times.
inline void CompareStep(benchmark::State& state, const std::function<MM_IMAGE_HANDLE()>& below,
                        double belowPixels, const std::function<MM_IMAGE_HANDLE()>& above,
                        double abovePixels, int calls) {
    const auto times =
        RotatingTurns(state, {TurnOfCalls(calls, [&] { return ExportCallSeconds(below); }),
                              TurnOfCalls(calls, [&] { return ExportCallSeconds(above); })});
    if (times.empty())
        return;
    state.counters["step"] = MedianRatio(times[1], times[0]) * belowPixels / abovePixels;
    state.counters["below_ns_per_pixel"] = Median(times[0]) * 1e9 / belowPixels;
    state.counters["above_ns_per_pixel"] = Median(times[1]) * 1e9 / abovePixels;
}

} // namespace bench_support
