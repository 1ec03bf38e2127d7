// ND_ProcessImage's sums, averages, brightest and running difference on a
// 1024 x 1024 x 100 16-bit stack
// in a private memory store, headless (the progress boxes are kept without
// windows, so no preview is drawn), against numpy on a stack of the same
// shape and type and against memcpy of the stack's bytes, in the same run.
// Counters:
//   speed_vs_numpy       numpy's time over ours, numpy on one thread
//                        (target: 1.0 or more). LumpedSum and LumpedAverage
//                        (R = S = 100) against np.sum(stack, axis=0,
//                        dtype=np.float32); RunningSum (R = 10) against the
//                        float32 sliding sum np.cumsum along the axis, then
//                        window differences; LumpedBrightest (R = S = 100)
//                        against np.max(stack, axis=0); the AN calcium
//                        transform of a 2048 x 2048 float plane against
//                        numpy's vectorised lookup (clip, index, take)
//                        through a table of the same size.
//   vs_cv2               our time over OpenCV's (target: 1.5 or less): the
//                        running difference (R = 1, Modulus) against
//                        cv2.absdiff of each pair of neighbouring planes.
//   bandwidth_vs_memcpy  the stack's bytes per second over memcpy's of the
//                        same bytes between two touched buffers (target 0.5
//                        or more; lumped forms only: the running sum's 91
//                        new float planes cost more in fresh store pages
//                        than the arithmetic).
// Ours is timed from the call to its return, the result deleted after
// timing; memcpy alternates with it. Each figure is a median over the
// iterations. Brightest and the calcium transform spread each plane over
// the library's band threads (the caller and three more).
#include "stackxform/stackxform.h"

#include "bench_store.h"
#include "imagestore/imagestore.h"
#include "python_timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 1024;
constexpr std::uint32_t kPlanes = 100;
constexpr std::size_t kStackBytes = std::size_t(kSide) * kSide * kPlanes * 2;

const char* const kNumpyReference = R"PY(
import sys, time, numpy as np
S, H, W, R = 100, 1024, 1024, 10
stack = np.random.default_rng(61).integers(0, 65536, size=(S, H, W), dtype=np.uint16)
def median(f, n=5):
    times = []
    for _ in range(n):
        t = time.perf_counter(); f(); times.append(time.perf_counter() - t)
    return sorted(times)[n // 2]
def running():
    c = np.cumsum(stack, axis=0, dtype=np.float32)
    out = np.empty((S - R + 1, H, W), np.float32)
    out[0] = c[R - 1]
    np.subtract(c[R:], c[:S - R], out=out[1:])
    return out
print('lumped_sum', median(lambda: np.sum(stack, axis=0, dtype=np.float32)))
print('lumped_max', median(lambda: np.max(stack, axis=0)))
ratios = np.random.default_rng(104).uniform(-0.5, 2.5, size=(2048, 2048)).astype(np.float32)
table = np.arange(16384, dtype=np.float32)
def lookup(lo=0.0, hi=2.0):
    x = np.clip(ratios, np.float32(lo), np.float32(hi))
    index = ((x.astype(np.float64) - lo) * 16384.0 / (hi - lo)).astype(np.int64)
    np.minimum(index, 16383, out=index)
    return table.take(index)
print('calcium_lookup', median(lookup))
print('running_sum', median(running))
import cv2
cv2.setNumThreads(1)
def absdiffs():
    out = np.empty((S - 1, H, W), np.uint16)
    for i in range(S - 1):
        cv2.absdiff(stack[i], stack[i + 1], dst=out[i])
    return out
print('running_absdiff', median(absdiffs))
)PY";

const std::map<std::string, double>& NumpyTimings() {
    static const auto timings = bench_support::PythonTimings(kNumpyReference);
    return timings;
}

bench_support::PrivateStore& Store() {
    static bench_support::PrivateStore store("stackxform-bench");
    return store;
}

// The 16-bit stack with random pixels, made once.
MM_IMAGE_HANDLE Source() {
    static const MM_IMAGE_HANDLE image = [] {
        if (!Store().ready())
            return MM_IMAGE_HANDLE(0);
        const MM_IMAGE_HANDLE made =
            bench_support::PrivateStore::createStack(kSide, kSide, kPlanes, MM_16_BIT_GREY);
        std::mt19937 random(61);
        std::vector<std::uint16_t> plane(std::size_t(kSide) * kSide);
        for (std::uint32_t z = 0; z < kPlanes && made != 0; ++z) {
            for (auto& v : plane)
                v = std::uint16_t(random());
            MM_VECTOR at{};
            at.Position[2] = z;
            MM_WriteBufferToLeaf(made, at, plane.data(), std::uint32_t(plane.size() * 2));
        }
        return made;
    }();
    return image;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The operation along dimension 2; the result is left to the caller.
MM_IMAGE_HANDLE Process(MM_IMAGE_HANDLE source, const char* operation, int range,
                        const char* mode) {
    char text[32];
    std::snprintf(text, sizeof text, "%s", operation);
    return ND_ProcessImage(source, 2, text, range, mode, 0);
}

void RunOperation(benchmark::State& state, const char* operation, int range, const char* reference,
                  bool withMemcpy, const char* mode) {
    const MM_IMAGE_HANDLE source = Source();
    if (source == 0) {
        state.SkipWithError("no image store");
        return;
    }
    std::vector<char> from, to;
    if (withMemcpy) {
        from.assign(kStackBytes, 1);
        to.assign(kStackBytes, 0);
    }
    // One untimed call first: the first pass over the stack after it was
    // written pays for mapping its pages.
    MM_DeleteImage(Process(source, operation, range, mode));
    std::vector<double> ours, copies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const MM_IMAGE_HANDLE result = Process(source, operation, range, mode);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        if (result == 0) {
            state.SkipWithError("the operation failed");
            break;
        }
        MM_DeleteImage(result);
        if (withMemcpy) {
            const auto copyStart = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), kStackBytes);
            benchmark::DoNotOptimize(to.data());
            copies.push_back(Seconds(copyStart));
        }
    }
    const double mine = Median(ours);
    const auto it = NumpyTimings().find(reference);
    if (it != NumpyTimings().end() && mine > 0)
        state.counters["speed_vs_numpy"] = it->second / mine;
    if (withMemcpy && mine > 0)
        state.counters["bandwidth_vs_memcpy"] = Median(copies) / mine;
    state.counters["ms"] = mine * 1e3;
}

// The running difference of neighbouring planes (Range 1, Modulus: the
// absolute difference), 99 new 16-bit planes, against cv2.absdiff of each
// pair of planes of the numpy stack into the planes of a new array of the
// result's shape, on one thread.
void BM_RunningDifference(benchmark::State& state) {
    const MM_IMAGE_HANDLE source = Source();
    if (source == 0) {
        state.SkipWithError("no image store");
        return;
    }
    MM_DeleteImage(Process(source, "Differentiate", 1, "Running"));
    std::vector<double> ours;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const MM_IMAGE_HANDLE result = Process(source, "Differentiate", 1, "Running");
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        if (result == 0) {
            state.SkipWithError("the operation failed");
            break;
        }
        MM_DeleteImage(result);
    }
    const double mine = Median(ours);
    const auto it = NumpyTimings().find("running_absdiff");
    if (it != NumpyTimings().end() && it->second > 0)
        state.counters["vs_cv2"] = mine / it->second;
    state.counters["ms"] = mine * 1e3;
}

void BM_LumpedSum(benchmark::State& state) {
    RunOperation(state, "Sum", int(kPlanes), "lumped_sum", true, "Lumped");
}

void BM_LumpedAverage(benchmark::State& state) {
    RunOperation(state, "Average", int(kPlanes), "lumped_sum", true, "Lumped");
}

void BM_RunningSum(benchmark::State& state) {
    RunOperation(state, "Sum", 10, "running_sum", false, "Running");
}

void BM_LumpedBrightest(benchmark::State& state) {
    RunOperation(state, "Brightest", int(kPlanes), "lumped_max", true, "Lumped");
}

// A 2048 x 2048 float plane of ratios from -0.5 to 2.5, made once.
MM_IMAGE_HANDLE Ratios() {
    static const MM_IMAGE_HANDLE image = [] {
        if (!Store().ready())
            return MM_IMAGE_HANDLE(0);
        const MM_IMAGE_HANDLE made =
            bench_support::PrivateStore::createStack(2048, 2048, 1, MM_32_BIT_FLOAT);
        std::mt19937 random(104);
        std::uniform_real_distribution<float> spread(-0.5f, 2.5f);
        std::vector<float> plane(std::size_t(2048) * 2048);
        for (auto& v : plane)
            v = spread(random);
        MM_WriteBufferToLeaf(made, MM_VECTOR{}, plane.data(), std::uint32_t(plane.size() * 4));
        return made;
    }();
    return image;
}

void BM_CalciumTransform(benchmark::State& state) {
    const MM_IMAGE_HANDLE source = Ratios();
    if (source == 0) {
        state.SkipWithError("no image store");
        return;
    }
    MM_NDROI whole{};
    whole.v_EndIndex.Position[0] = 2047;
    whole.v_EndIndex.Position[1] = 2047;
    char name[] = "Calcium";
    char units[] = "nM";
    const auto transform = [&] {
        return ND_ANTransformImage(source, 0, 2, 244, name, units, &whole);
    };
    MM_DeleteImage(transform());
    std::vector<double> ours;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const MM_IMAGE_HANDLE result = transform();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        if (result == 0) {
            state.SkipWithError("the transform failed");
            break;
        }
        MM_DeleteImage(result);
    }
    const double mine = Median(ours);
    const auto it = NumpyTimings().find("calcium_lookup");
    if (it != NumpyTimings().end() && mine > 0)
        state.counters["speed_vs_numpy"] = it->second / mine;
    state.counters["ms"] = mine * 1e3;
}

} // namespace

BENCHMARK(BM_LumpedBrightest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_CalciumTransform)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_LumpedSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_LumpedAverage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_RunningDifference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_RunningSum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
