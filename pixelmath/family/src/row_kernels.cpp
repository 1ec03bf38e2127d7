#include "pixelfamily/row_kernels.h"

#include "instruction_set/kernel_variants.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

// Each entry is compiled for the baseline, AVX2 and the x86-64-v4 set
// (AVX-512); the instruction-set picker chooses one set of them for the
// processor, once. The loops are written so the compiler vectorises them:
// lane-width arithmetic, selects instead of branches.
// Each entry inlines every loop it calls (flatten): a helper left out of
// line is compiled for the baseline only and would run in every build.
// The tests also build them for one target each (TARVINE_KERNELS_ONE_TARGET),
// so every build is checked on any processor that runs it.

namespace pixelfamily::kernels {

namespace {

// out[i] = lane(i) for a run of n lanes, through the cache.
template <class T, class LaneOf> inline void StoreRun(T* out, long n, LaneOf&& lane) {
    for (long i = 0; i < n; ++i)
        out[i] = lane(i);
}

// The same, but a run of kStreamedRunBytes or more goes past the cache:
// each 64-byte line is made in registers and streamed to memory, so the
// store neither reads the line first nor evicts the operands. The stores are
// fenced before returning, so whoever reads the result next sees them.
// Lanes are computed in order and each reads only its own index, so out may
// be one of the operands. Only for loops the vectoriser turns into one
// register per line (plain lane arithmetic): a line it leaves in memory
// costs more than the streaming saves.
template <class T, class LaneOf> inline void StreamRun(T* out, long n, LaneOf&& lane) {
    constexpr long kLineBytes = 64;
    constexpr long kLineLanes = kLineBytes / long(sizeof(T));
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    if (n * long(sizeof(T)) < kStreamedRunBytes || address % sizeof(T) != 0)
        return StoreRun(out, n, lane);
    long i = 0;
    for (; i < n && (address + std::uintptr_t(i) * sizeof(T)) % kLineBytes != 0; ++i)
        out[i] = lane(i);
    for (; i + kLineLanes <= n; i += kLineLanes) {
        alignas(kLineBytes) T line[kLineLanes];
        // Kept a loop, so the vectoriser makes the line one register.
#pragma GCC unroll 1
        for (long k = 0; k < kLineLanes; ++k)
            line[k] = lane(i + k);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        const auto* from = reinterpret_cast<const __m128i*>(line);
        for (long part = 0; part < kLineBytes / 16; ++part)
            _mm_stream_si128(to + part, _mm_load_si128(from + part));
    }
    _mm_sfence();
    StoreRun(out + i, n - i, [&](long k) { return lane(i + k); });
}

// a + b and a - b in the lane's own width, saturated, then clamped to max.
template <class T> inline T ClampedSum(T a, T b, T max) {
    T s = T(a + b);
    s = s < a ? T(~T(0)) : s; // wrapped: saturate
    return s > max ? max : s;
}

template <class T> inline T ClampedDifference(T a, T b, T max) {
    const T d = a > b ? T(a - b) : T(0);
    return d > max ? max : d;
}

template <class T> inline void AddClampedRow(T* out, const T* a, const T* b, long n, T max) {
    StreamRun(out, n, [=](long i) { return ClampedSum(a[i], b[i], max); });
}

template <class T> inline void SubtractClampedRow(T* out, const T* a, const T* b, long n, T max) {
    StreamRun(out, n, [=](long i) { return ClampedDifference(a[i], b[i], max); });
}

template <class T>
inline void AbsoluteDifferenceRow(T* out, const T* a, const T* b, long n, T max) {
    StreamRun(out, n, [=](long i) {
        const T d = a[i] > b[i] ? T(a[i] - b[i]) : T(b[i] - a[i]);
        return d > max ? max : d;
    });
}

// Both operands below 2^16, so exact in float. The float quotient of x and
// y never rounds up to an integer above x / y: the true quotient falls
// short of it by at least 1 / y, a relative 1 / x > 2^-24, more than the
// rounding's relative error. An exact quotient stays exact. So truncating
// the float quotient gives the integer part, with no correction step.
// A divisor of 0 divides by infinity instead, which gives the 0 it must:
// every lane then reads both operands and divides, with no select after.
template <class T>
inline void DivideTruncatedRow(T* out, const T* a, const T* b, long n, T max, bool keepAll) {
    const T top = keepAll ? T(~T(0)) : max;
    StreamRun(out, n, [=](long i) {
        const float divisor = b[i] == 0 ? INFINITY : float(b[i]);
        const T q = T(std::int32_t(float(a[i]) / divisor));
        return q > top ? top : q;
    });
}

// The 16-bit quotient for AVX2 processors, where the loop is bound by the
// divider rather than by memory. A zero divisor needs no select here:
// x / 0 is infinite and 0 / 0 not a number, both truncate to the integer
// indefinite 0x80000000, and the signed-to-unsigned pack saturates that to
// the 0 it must give. The operands are fetched a kilobyte ahead and the
// result stored through the cache: with the divider holding the loop back,
// the hardware prefetcher falls behind, and streamed stores slowed it.
[[gnu::target("avx2")]] inline __m256i WordQuotients(const std::uint16_t* a, const std::uint16_t* b,
                                                     __m256i top) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    const __m256 low = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(x, zero)),
                                     _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(y, zero)));
    const __m256 high = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(x, zero)),
                                      _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(y, zero)));
    const __m256i q = _mm256_packus_epi32(_mm256_cvttps_epi32(low), _mm256_cvttps_epi32(high));
    return _mm256_min_epu16(q, top);
}

[[gnu::target("avx2")]] void DivideWordsAvx2(std::uint16_t* out, const std::uint16_t* a,
                                             const std::uint16_t* b, long n, std::uint16_t max,
                                             bool keepAll) {
    constexpr long kAhead = 512; // lanes
    const __m256i top = _mm256_set1_epi16(short(keepAll ? 0xFFFF : max));
    long i = 0;
    for (; i + 32 <= n; i += 32) {
        const long ahead = std::min(i + kAhead, n - 1);
        _mm_prefetch(reinterpret_cast<const char*>(a + ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(b + ahead), _MM_HINT_T0);
        // Both halves read before either is stored: out may be an operand.
        const __m256i first = WordQuotients(a + i, b + i, top);
        const __m256i second = WordQuotients(a + i + 16, b + i + 16, top);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), second);
    }
    DivideTruncatedRow(out + i, a + i, b + i, n - i, max, keepAll);
}

template <class T>
inline void AddOffsetRow(T* out, const T* in, long n, std::int32_t floorC, std::int32_t ceilC,
                         std::int32_t max, bool absolute) {
    if (absolute) {
        StoreRun(out, n, [=](long i) {
            const std::int32_t p = in[i];
            const std::int32_t s = p + floorC;
            const std::int32_t v = s >= 0 ? s : -(p + ceilC);
            return T(v > max ? max : v);
        });
        return;
    }
    // p + floorC clamped is a saturating sum or difference in the lane's own
    // width (an offset past the lane's range saturates every lane alike):
    // one lane-width instruction, twice the lanes of a widened sum.
    const std::int32_t magnitude = floorC >= 0 ? floorC : -floorC;
    const T c = T(std::min(magnitude, std::int32_t(T(~T(0)))));
    const T top = T(max);
    if (floorC >= 0)
        StreamRun(out, n, [=](long i) { return ClampedSum(in[i], c, top); });
    else
        StreamRun(out, n, [=](long i) { return ClampedDifference(in[i], c, top); });
}

template <RowOp O, class V> inline V Apply(V a, V b) {
    if constexpr (O == RowOp::Add)
        return a + b;
    else if constexpr (O == RowOp::Subtract)
        return a - b;
    else if constexpr (O == RowOp::Multiply)
        return a * b;
    else
        return a / b;
}

template <RowOp O, bool Absolute, class T>
inline void ConstantLoop(T* out, const T* in, long n, double c, double max) {
    StoreRun(out, n, [=](long i) {
        double v = Apply<O>(double(in[i]), c);
        if constexpr (Absolute)
            v = v < 0.0 ? -v : v;
        v = v < 0.0 ? 0.0 : v;
        v = v > max ? max : v;
        return T(std::int32_t(v));
    });
}

template <RowOp O, class T>
inline void ConstantOp(bool absolute, T* out, const T* in, long n, double c, double max) {
    if (absolute)
        ConstantLoop<O, true>(out, in, n, c, max);
    else
        ConstantLoop<O, false>(out, in, n, c, max);
}

template <class T>
inline void ConstantRows(RowOp op, bool absolute, T* out, const T* in, long n, double c,
                         double max) {
    switch (op) {
    case RowOp::Add:
        return ConstantOp<RowOp::Add>(absolute, out, in, n, c, max);
    case RowOp::Subtract:
        return ConstantOp<RowOp::Subtract>(absolute, out, in, n, c, max);
    case RowOp::Multiply:
        return ConstantOp<RowOp::Multiply>(absolute, out, in, n, c, max);
    case RowOp::Divide:
        return ConstantOp<RowOp::Divide>(absolute, out, in, n, c, max);
    }
}

// The general rule in double. A float operation gives the same float: the
// double result of two floats rounds to the float result (double rounding
// is harmless at this precision), and clamping commutes with the rounding.
// Only the absolute value of a product or quotient needs the double: a
// negative one too small for a float rounds to -0, which the rule (taking
// the absolute value first) stores as +0.
// The second operand: a row, or one constant for every lane.
inline float Operand(const float* b, long i) {
    return b[i];
}
inline float Operand(float b, long) {
    return b;
}

template <RowOp O, ImageResultType M, class B>
inline void FloatLoop(float* out, const float* a, B b, long n, double top) {
    constexpr bool kInDouble = M == Modulus && (O == RowOp::Multiply || O == RowOp::Divide);
    using V = std::conditional_t<kInDouble, double, float>;
    const V high = V(NearestFloat(top));
    const auto lane = [=](long i) {
        const float r = Operand(b, i);
        V v = Apply<O>(V(a[i]), V(r));
        if constexpr (M == Modulus)
            v = v < V(0) ? -v : v;
        if constexpr (M != Signed) {
            // Written as the processor's maximum and minimum take them: a
            // NaN fails the first comparison and gives -high.
            v = v > -high ? v : -high;
            v = v < high ? v : high;
        }
        if constexpr (O == RowOp::Divide)
            v = (r == 0.0f || r != r) ? V(0) : v;
        return float(v);
    };
    // Two image rows stream; a constant's loop keeps its line in memory in
    // some builds, so it stores through the cache.
    if constexpr (std::is_pointer_v<B>)
        StreamRun(out, n, lane);
    else
        StoreRun(out, n, lane);
}

template <RowOp O, class B>
inline void FloatModes(ImageResultType mode, float* out, const float* a, B b, long n, double top) {
    switch (mode) {
    case Clipped:
        return FloatLoop<O, Clipped>(out, a, b, n, top);
    case Modulus:
        return FloatLoop<O, Modulus>(out, a, b, n, top);
    case Signed:
        return FloatLoop<O, Signed>(out, a, b, n, top);
    }
}

template <class B>
inline void FloatRows(RowOp op, ImageResultType mode, float* out, const float* a, B b, long n,
                      double top) {
    switch (op) {
    case RowOp::Add:
        return FloatModes<RowOp::Add>(mode, out, a, b, n, top);
    case RowOp::Subtract:
        return FloatModes<RowOp::Subtract>(mode, out, a, b, n, top);
    case RowOp::Multiply:
        return FloatModes<RowOp::Multiply>(mode, out, a, b, n, top);
    case RowOp::Divide:
        return FloatModes<RowOp::Divide>(mode, out, a, b, n, top);
    }
}

// One build of every entry, with the given attributes.
#define TARVINE_KERNEL_SET(...)                                                                    \
    template <class T>                                                                             \
    __VA_ARGS__ void AddClamped(T* out, const T* a, const T* b, long n, T max) {                   \
        AddClampedRow(out, a, b, n, max);                                                          \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void SubtractClamped(T* out, const T* a, const T* b, long n, T max) {              \
        SubtractClampedRow(out, a, b, n, max);                                                     \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void AbsoluteDifference(T* out, const T* a, const T* b, long n, T max) {           \
        AbsoluteDifferenceRow(out, a, b, n, max);                                                  \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void DivideTruncated(T* out, const T* a, const T* b, long n, T max,                \
                                     bool keepAll) {                                               \
        DivideTruncatedRow(out, a, b, n, max, keepAll);                                            \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void AddOffset(T* out, const T* in, long n, std::int32_t floorC,                   \
                               std::int32_t ceilC, std::int32_t max, bool absolute) {              \
        AddOffsetRow(out, in, n, floorC, ceilC, max, absolute);                                    \
    }                                                                                              \
    template <class T>                                                                             \
    __VA_ARGS__ void ConstantRow(RowOp op, bool absolute, T* out, const T* in, long n, double c,   \
                                 double max) {                                                     \
        ConstantRows(op, absolute, out, in, n, c, max);                                            \
    }                                                                                              \
    __VA_ARGS__ void FloatRow(RowOp op, ImageResultType mode, float* out, const float* a,          \
                              const float* b, long n, double top) {                                \
        FloatRows(op, mode, out, a, b, n, top);                                                    \
    }                                                                                              \
    __VA_ARGS__ void FloatConstantRow(RowOp op, ImageResultType mode, float* out, const float* in, \
                                      long n, float c, double top) {                               \
        FloatRows(op, mode, out, in, c, n, top);                                                   \
    }

// The entries of one lane class.
template <class T> struct IntegerKernels {
    void (*addClamped)(T*, const T*, const T*, long, T);
    void (*subtractClamped)(T*, const T*, const T*, long, T);
    void (*absoluteDifference)(T*, const T*, const T*, long, T);
    void (*divideTruncated)(T*, const T*, const T*, long, T, bool);
    void (*addOffset)(T*, const T*, long, std::int32_t, std::int32_t, std::int32_t, bool);
    void (*constantRow)(RowOp, bool, T*, const T*, long, double, double);
};

struct KernelSet {
    IntegerKernels<std::uint8_t> bytes;
    IntegerKernels<std::uint16_t> words;
    void (*floatRow)(RowOp, ImageResultType, float*, const float*, const float*, long, double);
    void (*floatConstantRow)(RowOp, ImageResultType, float*, const float*, long, float, double);
};

#define TARVINE_INTEGER_KERNELS_OF(LEVEL, T)                                                       \
    IntegerKernels<T> {                                                                            \
        LEVEL::AddClamped<T>, LEVEL::SubtractClamped<T>, LEVEL::AbsoluteDifference<T>,             \
            LEVEL::DivideTruncated<T>, LEVEL::AddOffset<T>, LEVEL::ConstantRow<T>                  \
    }
#define TARVINE_KERNEL_SET_OF(LEVEL)                                                               \
    KernelSet {                                                                                    \
        TARVINE_INTEGER_KERNELS_OF(LEVEL, std::uint8_t),                                           \
            TARVINE_INTEGER_KERNELS_OF(LEVEL, std::uint16_t), LEVEL::FloatRow,                     \
            LEVEL::FloatConstantRow                                                                \
    }

// An AVX2 set with its 16-bit quotient in intrinsics.
[[maybe_unused]] KernelSet WithWordDivideAvx2(KernelSet set) {
    set.words.divideTruncated = DivideWordsAvx2;
    return set;
}

#ifdef TARVINE_KERNELS_ONE_TARGET
namespace only {
TARVINE_KERNEL_SET([[gnu::flatten]])
} // namespace only

const KernelSet& Kernels() {
#ifdef __AVX2__
    static const KernelSet kernels = WithWordDivideAvx2(TARVINE_KERNEL_SET_OF(only));
#else
    static const KernelSet kernels = TARVINE_KERNEL_SET_OF(only);
#endif
    return kernels;
}
#else
namespace baseline {
TARVINE_KERNEL_SET([[gnu::flatten]])
} // namespace baseline
namespace avx2 {
TARVINE_KERNEL_SET([[gnu::flatten, gnu::target("avx2")]])
} // namespace avx2
namespace avx512 {
TARVINE_KERNEL_SET([[gnu::flatten, gnu::target("arch=x86-64-v4")]])
} // namespace avx512

const KernelSet& Kernels() {
    using instruction_set::InstructionSet;
    static const instruction_set::Variant<KernelSet> variants[] = {
        {InstructionSet::Baseline, TARVINE_KERNEL_SET_OF(baseline)},
        {InstructionSet::Avx2, WithWordDivideAvx2(TARVINE_KERNEL_SET_OF(avx2))},
        {InstructionSet::Avx512, TARVINE_KERNEL_SET_OF(avx512)}};
    static const KernelSet best = instruction_set::BestVariant(variants);
    return best;
}
#endif

} // namespace

#define TARVINE_INTEGER_ENTRIES(T, SET)                                                            \
    void AddClamped(T* out, const T* a, const T* b, long n, T max) {                               \
        Kernels().SET.addClamped(out, a, b, n, max);                                               \
    }                                                                                              \
    void SubtractClamped(T* out, const T* a, const T* b, long n, T max) {                          \
        Kernels().SET.subtractClamped(out, a, b, n, max);                                          \
    }                                                                                              \
    void AbsoluteDifference(T* out, const T* a, const T* b, long n, T max) {                       \
        Kernels().SET.absoluteDifference(out, a, b, n, max);                                       \
    }                                                                                              \
    void DivideTruncated(T* out, const T* a, const T* b, long n, T max, bool keepAll) {            \
        Kernels().SET.divideTruncated(out, a, b, n, max, keepAll);                                 \
    }                                                                                              \
    void AddOffset(T* out, const T* in, long n, std::int32_t floorC, std::int32_t ceilC,           \
                   std::int32_t max, bool absolute) {                                              \
        Kernels().SET.addOffset(out, in, n, floorC, ceilC, max, absolute);                         \
    }                                                                                              \
    void ConstantRow(RowOp op, bool absolute, T* out, const T* in, long n, double c, double max) { \
        Kernels().SET.constantRow(op, absolute, out, in, n, c, max);                               \
    }

TARVINE_INTEGER_ENTRIES(std::uint8_t, bytes)
TARVINE_INTEGER_ENTRIES(std::uint16_t, words)

void FloatRow(RowOp op, ImageResultType mode, float* out, const float* a, const float* b, long n,
              double top) {
    Kernels().floatRow(op, mode, out, a, b, n, top);
}

void FloatConstantRow(RowOp op, ImageResultType mode, float* out, const float* in, long n, float c,
                      double top) {
    Kernels().floatConstantRow(op, mode, out, in, n, c, top);
}

} // namespace pixelfamily::kernels
