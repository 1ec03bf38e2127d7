// What liveops' benchmarks share: 2048 x 2048 planes in the private store,
// memcpy's time for a number of bytes, and the arrays ApplyOp takes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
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

inline double MemcpySeconds(std::size_t bytes) {
    static std::map<std::size_t, double> cache;
    auto it = cache.find(bytes);
    if (it != cache.end())
        return it->second;
    std::vector<char> from(bytes, 1), to(bytes, 2);
    double best = 1e30;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return cache[bytes] = best;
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
