#include "median_lanes.h"

#include "instruction_set/kernel_variants.h"

#include <algorithm>
#include <cstring>

// Each entry is compiled for the baseline, AVX2 and the x86-64-v4 set
// (AVX-512) and inlines every loop it calls, so that the build the
// instruction-set picker chooses runs vector code of its own level; the
// tests build them for one target each.

namespace smoothing {

namespace {

template <class T> inline T Lesser(T a, T b) {
    return b < a ? b : a;
}
template <class T> inline T Greater(T a, T b) {
    return a < b ? b : a;
}
template <class T> inline T MiddleOf(T a, T b, T c) {
    return Greater(Lesser(a, b), Lesser(Greater(a, b), c));
}

// Each lane's window: its row neighbours are sorted first (low, middle,
// high) for each of the three rows; the median of the nine is then the
// middle of the largest low, the middle of the middles and the smallest
// high.
template <class V> struct Sorted { V low, middle, high; };

template <class V> inline Sorted<V> SortThree(V a, V b, V c) {
    const V l = Lesser(a, b);
    const V h = Greater(a, b);
    const V m = Greater(l, c);
    return {Lesser(l, c), Lesser(h, m), Greater(h, m)};
}

template <class V> inline V MedianOf(const Sorted<V>& a, const Sorted<V>& b, const Sorted<V>& c) {
    return MiddleOf(Greater(Greater(a.low, b.low), c.low), MiddleOf(a.middle, b.middle, c.middle),
                    Lesser(Lesser(a.high, b.high), c.high));
}

// 64 bytes of lanes, one AVX-512 register (two AVX2 registers, four of the
// baseline).
template <class T> struct Vector { typedef T Type __attribute__((vector_size(64))); };

// A band of result rows, walked down one column of lanes at a time: the
// sorted source rows stay in registers, and each column reads its rows once
// where whole rows would be read three times.
constexpr int kBandRows = 8;

template <class T> struct Band {
    const T* rows[kBandRows + 2]; // the source rows above, of and below the band
    T* out[kBandRows];
    int count;
};

template <class T, class V> inline void BandColumn(const Band<T>& band, long x, int step, V max) {
    auto load = [](const T* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto sorted = [&](const T* row) {
        return SortThree(load(row + x - step), load(row + x), load(row + x + step));
    };
    Sorted<V> above = sorted(band.rows[0]);
    Sorted<V> at = sorted(band.rows[1]);
    for (int y = 0; y < band.count; ++y) {
        const Sorted<V> below = sorted(band.rows[y + 2]);
        const V v = Lesser(MedianOf(above, at, below), max);
        std::memcpy(band.out[y] + x, &v, sizeof v);
        above = at;
        at = below;
    }
}

// One lane of the band with its row ends: the lane itself stands in for a
// missing neighbour.
template <class T> inline void BandLane(const Band<T>& band, long x, long lanes, int step, T max) {
    auto sorted = [&](const T* row) {
        return SortThree(row[x >= step ? x - step : x], row[x],
                         row[x + step < lanes ? x + step : x]);
    };
    Sorted<T> above = sorted(band.rows[0]);
    Sorted<T> at = sorted(band.rows[1]);
    for (int y = 0; y < band.count; ++y) {
        const Sorted<T> below = sorted(band.rows[y + 2]);
        band.out[y][x] = Lesser(MedianOf(above, at, below), max);
        above = at;
        at = below;
    }
}

template <class T>
inline void MedianPlane(T* result, long resultStride, const T* source, long sourceStride,
                        long lanes, long height, int step, T max) {
    constexpr int kWidth = 64 / int(sizeof(T));
    using V = typename Vector<T>::Type;
    const V wideMax = V{} + max;
    // Columns of whole vectors with both neighbours inside the row, the
    // last one moved left to end where they end; single lanes elsewhere.
    const long firstColumn = step;
    const long lastColumn = lanes - step - kWidth;
    for (long y0 = 0; y0 < height; y0 += kBandRows) {
        Band<T> band;
        band.count = int(std::min<long>(kBandRows, height - y0));
        for (int i = 0; i < band.count + 2; ++i) {
            const long r = std::clamp<long>(y0 - 1 + i, 0, height - 1);
            band.rows[i] = source + r * sourceStride;
        }
        for (int i = 0; i < band.count; ++i)
            band.out[i] = result + (y0 + i) * resultStride;
        if (lastColumn >= firstColumn) {
            for (long x = firstColumn; x < lastColumn; x += kWidth)
                BandColumn<T, V>(band, x, step, wideMax);
            BandColumn<T, V>(band, lastColumn, step, wideMax);
            for (long x = 0; x < firstColumn; ++x)
                BandLane(band, x, lanes, step, max);
            for (long x = lastColumn + kWidth; x < lanes; ++x)
                BandLane(band, x, lanes, step, max);
        } else {
            for (long x = 0; x < lanes; ++x)
                BandLane(band, x, lanes, step, max);
        }
    }
}

// One build of the entry, with the given attributes.
#define TARVINE_MEDIAN_BUILD(...)                                                                  \
    template <class T>                                                                             \
    __VA_ARGS__ void MedianLanes(T* result, long resultStride, const T* source, long sourceStride, \
                                 long lanes, long height, int step, T max) {                       \
        MedianPlane(result, resultStride, source, sourceStride, lanes, height, step, max);         \
    }

template <class T> using MedianKernel = void (*)(T*, long, const T*, long, long, long, int, T);

#ifdef TARVINE_KERNELS_ONE_TARGET
namespace only {
TARVINE_MEDIAN_BUILD([[gnu::flatten]])
} // namespace only

template <class T> MedianKernel<T> Median() {
    return only::MedianLanes<T>;
}
#else
namespace baseline {
TARVINE_MEDIAN_BUILD([[gnu::flatten]])
} // namespace baseline
namespace avx2 {
TARVINE_MEDIAN_BUILD([[gnu::flatten, gnu::target("avx2")]])
} // namespace avx2
namespace avx512 {
TARVINE_MEDIAN_BUILD([[gnu::flatten, gnu::target("arch=x86-64-v4")]])
} // namespace avx512

template <class T> MedianKernel<T> Median() {
    using instruction_set::InstructionSet;
    static const instruction_set::Variant<MedianKernel<T>> variants[] = {
        {InstructionSet::Baseline, baseline::MedianLanes<T>},
        {InstructionSet::Avx2, avx2::MedianLanes<T>},
        {InstructionSet::Avx512, avx512::MedianLanes<T>}};
    static const MedianKernel<T> best = instruction_set::BestVariant(variants);
    return best;
}
#endif

} // namespace

void MedianLanes(std::uint8_t* result, long resultStride, const std::uint8_t* source,
                 long sourceStride, long lanes, long height, int step, std::uint8_t max) {
    Median<std::uint8_t>()(result, resultStride, source, sourceStride, lanes, height, step, max);
}

void MedianLanes(std::uint16_t* result, long resultStride, const std::uint16_t* source,
                 long sourceStride, long lanes, long height, int step, std::uint16_t max) {
    Median<std::uint16_t>()(result, resultStride, source, sourceStride, lanes, height, step, max);
}

} // namespace smoothing
