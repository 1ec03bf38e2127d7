// What liveops' benchmarks share: 2048 x 2048 planes in the private store,
// ours timed against memcpy, and the arrays ApplyOp takes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "bench_store.h"
#include "comlite/comlite.h"
#include "imagestore/imagestore.h"

namespace liveops_bench {

inline constexpr uint32_t kSide = 2048;
inline constexpr std::size_t kPixels = std::size_t(kSide) * kSide;

inline MM_IMAGE_HANDLE NewPlane(int32_t type) {
    return bench_support::PrivateStore::waitForLeaves(
        [&] { return MM_CreateImage(kSide, kSide, type, 0); });
}

inline double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Ours against memcpy of `bytes`, timed in turn with the same number of
// repetitions so that both meet the same load, the same cache and the same
// clock; the medians. memcpy's two buffers are made and touched once per
// size, so no repetition pays for first touching their pages.
struct VersusMemcpy {
    double ours = 0;
    double copy = 0;
};

inline VersusMemcpy TimeVersusMemcpy(std::size_t bytes, const std::function<void()>& ours,
                                     int repetitions = 31) {
    static std::map<std::size_t, std::pair<std::vector<char>, std::vector<char>>> buffers;
    auto& [from, to] = buffers[bytes];
    if (from.empty()) {
        from.assign(bytes, 1);
        to.assign(bytes, 2);
    }
    std::vector<double> mine, copies;
    for (int i = 0; i < repetitions; ++i) {
        mine.push_back(SecondsOf(ours));
        copies.push_back(SecondsOf([&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }));
    }
    return {Median(mine), Median(copies)};
}

// An array VARIANT of 32-bit integers.
struct LongArray {
    explicit LongArray(const std::vector<LONG>& values) {
        VariantInit(&v);
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, ULONG(values.size()));
        for (LONG i = 0; i < LONG(values.size()); ++i) {
            LONG value = values[std::size_t(i)];
            SafeArrayPutElement(array, &i, &value);
        }
        v.vt = VT_ARRAY | VT_I4;
        v.parray = array;
    }
    ~LongArray() { VariantClear(&v); }
    VARIANT v;
};

struct ParameterArray {
    explicit ParameterArray(const std::vector<double>& values) {
        VariantInit(&v);
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(values.size()));
        for (LONG i = 0; i < LONG(values.size()); ++i) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_R8;
            value.dblVal = values[std::size_t(i)];
            SafeArrayPutElement(array, &i, &value);
        }
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = array;
    }
    ~ParameterArray() { VariantClear(&v); }
    VARIANT v;
};

} // namespace liveops_bench
