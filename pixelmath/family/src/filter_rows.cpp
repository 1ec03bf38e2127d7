/*
 * Computes one output row of a 3x3 mean, median, maximum or minimum from three source rows of
 * 8-bit or 16-bit lanes. Each loop first reduces every column of three into scratch, repeats the
 * border pixels there, then combines columns that lie step lanes apart and clamps to max. Working
 * on whole rows in two simple passes leaves loops the compiler can turn into vector code. The
 * public entries at the end reach the loops through a table of function pointers, which Filters()
 * picks once for the processor.
 */
#include "pixelfamily/filter_rows.h"

#include "instruction_set/kernel_variants.h"

// Built like row_kernels.cpp: one build per instruction set, the picker's
// choice used; the tests build them for one target each.

namespace pixelfamily::kernels {

namespace {

// v holds n lanes from v[0]; the step lanes before and after it take the
// border pixel's lanes.
template <class W> inline void RepeatBorders(W* v, long n, int step) {
    // Needs n >= step and step spare lanes on both sides of v. With n = 12 and step = 3, v[-3]
    // takes v[0] and v[12] takes v[9], so each channel repeats its own border value. A row of one
    // pixel (n == step) repeats that pixel on both sides.
    for (int c = 0; c < step; ++c) {
        v[c - step] = v[c];
        v[n + c] = v[n - step + c];
    }
}

template <class T> inline T Lesser(T a, T b) {
    return b < a ? b : a;
}
template <class T> inline T Greater(T a, T b) {
    return a < b ? b : a;
}
template <class T> inline T MiddleOf(T a, T b, T c) {
    // For 5, 9, 2 this is the greater of 5 and Lesser(9, 2) = 2, so 5. Using only minima and
    // maxima keeps the loops free of branches.
    return Greater(Lesser(a, b), Lesser(Greater(a, b), c));
}

// Sums each column once and reuses the sum in up to three windows. W must hold nine full lanes: 9
// * 255 = 2295 fits 16 bits and 9 * 65535 = 589815 fits 32. The scratch needs n + 2 * step lanes
// of W. Because of __restrict, out and scratch must not overlap each other or the source rows; the
// source rows are only read, so they may be the same row.
template <class T, class W>
inline void BoxMeanLoop(T* __restrict out, const T* __restrict r0, const T* __restrict r1,
                        const T* __restrict r2, long n, int step, T max, W* __restrict scratch) {
    W* v = scratch + step;
    for (long x = 0; x < n; ++x)
        v[x] = W(W(r0[x]) + W(r1[x]) + W(r2[x]));
    RepeatBorders(v, n, step);
    for (long x = 0; x < n; ++x) {
        // The division drops the fraction: a sum of 26 gives 2. The clamp comes before the
        // narrowing to T.
        const W q = W(W(v[x - step] + v[x] + v[x + step]) / 9u);
        out[x] = T(q > max ? max : q);
    }
}

// Each column of three sorted (low, middle, high); the median of the nine
// is the middle of: the largest low, the middle of the middles, the
// smallest high.
template <class T>
inline void MedianLoop(T* __restrict out, const T* __restrict r0, const T* __restrict r1,
                       const T* __restrict r2, long n, int step, T max, T* __restrict scratch) {
    // The three runs lie one after another in scratch, each with its own step border lanes on both
    // sides, so scratch needs 3 * (n + 2 * step) lanes.
    const long stride = n + 2 * long(step);
    T* lo = scratch + step;
    T* mid = lo + stride;
    T* hi = mid + stride;
    for (long x = 0; x < n; ++x) {
        // Sorts one column with three comparisons' worth of minima and maxima. For 7, 3, 5: l = 3,
        // h = 7, m = 5, which stores 3, 5, 7.
        const T l = Lesser(r0[x], r1[x]);
        const T h = Greater(r0[x], r1[x]);
        const T m = Greater(l, r2[x]);
        lo[x] = Lesser(l, r2[x]);
        mid[x] = Lesser(h, m);
        hi[x] = Greater(h, m);
    }
    RepeatBorders(lo, n, step);
    RepeatBorders(mid, n, step);
    RepeatBorders(hi, n, step);
    for (long x = 0; x < n; ++x) {
        // Columns (1, 4, 7), (2, 5, 8) and (3, 6, 9) give low 3, middle 5 and high 7, whose
        // middle, 5, is the median of the nine.
        const T low = Greater(Greater(lo[x - step], lo[x]), lo[x + step]);
        const T middle = MiddleOf(mid[x - step], mid[x], mid[x + step]);
        const T high = Lesser(Lesser(hi[x - step], hi[x]), hi[x + step]);
        // The clamp applies to the chosen median; the source lanes are compared unclamped.
        out[x] = Lesser(MiddleOf(low, middle, high), max);
    }
}

// The extreme of three column extremes is the extreme of all nine, so each column is reduced just
// once. Scratch needs n + 2 * step lanes, and out and scratch must stay apart from the source
// rows.
template <bool Largest, class T>
inline void ExtremeLoop(T* __restrict out, const T* __restrict r0, const T* __restrict r1,
                        const T* __restrict r2, long n, int step, T max, T* __restrict scratch) {
    // Largest is a template argument, so the choice is settled at compile time and costs nothing
    // per lane.
    auto pick = [](T a, T b) { return Largest ? Greater(a, b) : Lesser(a, b); };
    T* v = scratch + step;
    for (long x = 0; x < n; ++x)
        v[x] = pick(pick(r0[x], r1[x]), r2[x]);
    RepeatBorders(v, n, step);
    for (long x = 0; x < n; ++x)
        out[x] = Lesser(pick(pick(v[x - step], v[x]), v[x + step]), max);
}

// One build of every entry, with the given attributes.
#define TARVINE_FILTER_SET(...)                                                                    \
    template <class T, class W>                                                                    \
    __VA_ARGS__ void BoxMean(T* out, const T* r0, const T* r1, const T* r2, long n, int step,      \
                             T max, W* scratch) {                                                  \
        BoxMeanLoop(out, r0, r1, r2, n, step, max, scratch);                                       \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void MedianRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step,    \
                               T max, T* scratch) {                                                \
        MedianLoop(out, r0, r1, r2, n, step, max, scratch);                                        \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void MaximumRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step,   \
                                T max, T* scratch) {                                               \
        ExtremeLoop<true>(out, r0, r1, r2, n, step, max, scratch);                                 \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void MinimumRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step,   \
                                T max, T* scratch) {                                               \
        ExtremeLoop<false>(out, r0, r1, r2, n, step, max, scratch);                                \
    }

// The entries of one lane class, summed in W.
template <class T, class W> struct FilterKernels {
    // The order of these fields matters: the table macro below fills them by position, and the
    // last three share one pointer type, so a swap there would still compile.
    void (*boxMean)(T*, const T*, const T*, const T*, long, int, T, W*);
    void (*medianRow)(T*, const T*, const T*, const T*, long, int, T, T*);
    void (*maximumRow)(T*, const T*, const T*, const T*, long, int, T, T*);
    void (*minimumRow)(T*, const T*, const T*, const T*, long, int, T, T*);
};

// Also filled by position: bytes first, then words.
struct FilterSet {
    FilterKernels<std::uint8_t, std::uint16_t> bytes;
    FilterKernels<std::uint16_t, std::uint32_t> words;
};

// LEVEL is the namespace of one build; the macro lists that build's functions in the field order
// of FilterKernels.
#define TARVINE_FILTER_KERNELS_OF(LEVEL, T, W)                                                     \
    FilterKernels<T, W> {                                                                          \
        LEVEL::BoxMean<T, W>, LEVEL::MedianRow<T>, LEVEL::MaximumRow<T>, LEVEL::MinimumRow<T>      \
    }
#define TARVINE_FILTER_SET_OF(LEVEL)                                                               \
    FilterSet {                                                                                    \
        TARVINE_FILTER_KERNELS_OF(LEVEL, std::uint8_t, std::uint16_t),                             \
            TARVINE_FILTER_KERNELS_OF(LEVEL, std::uint16_t, std::uint32_t)                         \
    }

#ifdef TARVINE_KERNELS_ONE_TARGET
namespace only {
TARVINE_FILTER_SET([[gnu::flatten]])
} // namespace only

// With a single target there is nothing to pick, but the accessor keeps the same form, so the
// entries below need no second version.
const FilterSet& Filters() {
    static const FilterSet filters = TARVINE_FILTER_SET_OF(only);
    return filters;
}
#else
namespace baseline {
// The same text is expanded in three namespaces, which keeps the equally named builds apart. The
// flatten attribute asks for the loop helpers to be inlined into each function, so that they are
// compiled for that function's target and not for the default one.
TARVINE_FILTER_SET([[gnu::flatten]])
} // namespace baseline
namespace avx2 {
TARVINE_FILTER_SET([[gnu::flatten, gnu::target("avx2")]])
} // namespace avx2
namespace avx512 {
// The x86-64-v4 level includes the AVX-512 instructions for byte and word lanes, the two lane
// sizes used here.
TARVINE_FILTER_SET([[gnu::flatten, gnu::target("arch=x86-64-v4")]])
} // namespace avx512

const FilterSet& Filters() {
    using instruction_set::InstructionSet;
    static const instruction_set::Variant<FilterSet> variants[] = {
        {InstructionSet::Baseline, TARVINE_FILTER_SET_OF(baseline)},
        {InstructionSet::Avx2, TARVINE_FILTER_SET_OF(avx2)},
        {InstructionSet::Avx512, TARVINE_FILTER_SET_OF(avx512)}};
    // A function-local static is initialised once, even when several threads arrive together;
    // later calls just return it.
    static const FilterSet best = instruction_set::BestVariant(variants);
    return best;
}
#endif

} // namespace

// Defines the public overloads for one lane type. The call through the pointer is made once per
// row, so its cost is spread over n lanes.
#define TARVINE_FILTER_ENTRIES(T, W, SET)                                                          \
    void BoxMean(T* out, const T* r0, const T* r1, const T* r2, long n, int step, T max,           \
                 W* scratch) {                                                                     \
        Filters().SET.boxMean(out, r0, r1, r2, n, step, max, scratch);                             \
    }                                                                                              \
    void MedianRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step, T max,         \
                   T* scratch) {                                                                   \
        Filters().SET.medianRow(out, r0, r1, r2, n, step, max, scratch);                           \
    }                                                                                              \
    void MaximumRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step, T max,        \
                    T* scratch) {                                                                  \
        Filters().SET.maximumRow(out, r0, r1, r2, n, step, max, scratch);                          \
    }                                                                                              \
    void MinimumRow(T* out, const T* r0, const T* r1, const T* r2, long n, int step, T max,        \
                    T* scratch) {                                                                  \
        Filters().SET.minimumRow(out, r0, r1, r2, n, step, max, scratch);                          \
    }

// SET names the FilterSet member and must match the lane types given: a wrong pairing fails to
// compile, since the pointer types differ.
TARVINE_FILTER_ENTRIES(std::uint8_t, std::uint16_t, bytes)
TARVINE_FILTER_ENTRIES(std::uint16_t, std::uint32_t, words)

} // namespace pixelfamily::kernels
