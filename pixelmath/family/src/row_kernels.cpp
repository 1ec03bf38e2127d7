#include "pixelfamily/row_kernels.h"

#include <cmath>
#include <type_traits>

// Each entry is compiled for x86-64-v4 (AVX-512), AVX2 and the baseline;
// the loader picks one for the processor. The loops are written so the
// compiler vectorises them: lane-width arithmetic, selects instead of
// branches.
// The tests also build them for one target each (TARVINE_KERNELS_ONE_TARGET),
// so every build is checked on any processor that runs it.
#ifdef TARVINE_KERNELS_ONE_TARGET
#define TARVINE_KERNEL
#else
#define TARVINE_KERNEL __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

namespace pixelfamily::kernels {

namespace {

template <class T> inline void AddClampedRow(T* out, const T* a, const T* b, long n, T max) {
    for (long i = 0; i < n; ++i) {
        T s = T(a[i] + b[i]);
        s = s < a[i] ? T(~T(0)) : s; // wrapped: saturate
        out[i] = s > max ? max : s;
    }
}

template <class T> inline void SubtractClampedRow(T* out, const T* a, const T* b, long n, T max) {
    for (long i = 0; i < n; ++i) {
        const T d = a[i] > b[i] ? T(a[i] - b[i]) : T(0);
        out[i] = d > max ? max : d;
    }
}

template <class T>
inline void AbsoluteDifferenceRow(T* out, const T* a, const T* b, long n, T max) {
    for (long i = 0; i < n; ++i) {
        const T d = a[i] > b[i] ? T(a[i] - b[i]) : T(b[i] - a[i]);
        out[i] = d > max ? max : d;
    }
}

// Both below 2^16: the float quotient is never below an integer the true
// quotient reaches (an exact integer quotient is exact in float too), but
// may round up to the next integer; one step down makes it exact.
template <class T>
inline void DivideTruncatedRow(T* out, const T* a, const T* b, long n, T max, bool keepAll) {
    const std::int32_t top = keepAll ? std::int32_t(T(~T(0))) : std::int32_t(max);
    for (long i = 0; i < n; ++i) {
        const std::int32_t x = a[i];
        const std::int32_t y = b[i];
        const float yf = y == 0 ? 1.0f : float(y);
        std::int32_t q = std::int32_t(float(x) / yf);
        q = q * y > x ? q - 1 : q;
        q = y == 0 ? 0 : q;
        out[i] = T(q > top ? top : q);
    }
}

template <class T>
inline void AddOffsetRow(T* out, const T* in, long n, std::int32_t floorC, std::int32_t ceilC,
                         std::int32_t max, bool absolute) {
    if (absolute) {
        for (long i = 0; i < n; ++i) {
            const std::int32_t p = in[i];
            const std::int32_t s = p + floorC;
            std::int32_t v = s >= 0 ? s : -(p + ceilC);
            out[i] = T(v > max ? max : v);
        }
    } else {
        for (long i = 0; i < n; ++i) {
            std::int32_t s = std::int32_t(in[i]) + floorC;
            s = s < 0 ? 0 : s;
            out[i] = T(s > max ? max : s);
        }
    }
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
    for (long i = 0; i < n; ++i) {
        double v = Apply<O>(double(in[i]), c);
        if constexpr (Absolute)
            v = v < 0.0 ? -v : v;
        v = v < 0.0 ? 0.0 : v;
        v = v > max ? max : v;
        out[i] = T(std::int32_t(v));
    }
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
    for (long i = 0; i < n; ++i) {
        const float r = Operand(b, i);
        V v = Apply<O>(V(a[i]), V(r));
        if constexpr (M == Modulus)
            v = v < V(0) ? -v : v;
        if constexpr (M != Signed) {
            v = v < -high ? -high : v;
            v = v > high ? high : v;
            v = v != v ? -high : v;
        }
        if constexpr (O == RowOp::Divide)
            v = (r == 0.0f || r != r) ? V(0) : v;
        out[i] = float(v);
    }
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

} // namespace

#define TARVINE_INTEGER_KERNELS(T)                                                                 \
    TARVINE_KERNEL void AddClamped(T* out, const T* a, const T* b, long n, T max) {                \
        AddClampedRow(out, a, b, n, max);                                                          \
    }                                                                                              \
    TARVINE_KERNEL void SubtractClamped(T* out, const T* a, const T* b, long n, T max) {           \
        SubtractClampedRow(out, a, b, n, max);                                                     \
    }                                                                                              \
    TARVINE_KERNEL void AbsoluteDifference(T* out, const T* a, const T* b, long n, T max) {        \
        AbsoluteDifferenceRow(out, a, b, n, max);                                                  \
    }                                                                                              \
    TARVINE_KERNEL void DivideTruncated(T* out, const T* a, const T* b, long n, T max,             \
                                        bool keepAll) {                                            \
        DivideTruncatedRow(out, a, b, n, max, keepAll);                                            \
    }                                                                                              \
    TARVINE_KERNEL void AddOffset(T* out, const T* in, long n, std::int32_t floorC,                \
                                  std::int32_t ceilC, std::int32_t max, bool absolute) {           \
        AddOffsetRow(out, in, n, floorC, ceilC, max, absolute);                                    \
    }                                                                                              \
    TARVINE_KERNEL void ConstantRow(RowOp op, bool absolute, T* out, const T* in, long n,          \
                                    double c, double max) {                                        \
        ConstantRows(op, absolute, out, in, n, c, max);                                            \
    }

TARVINE_INTEGER_KERNELS(std::uint8_t)
TARVINE_INTEGER_KERNELS(std::uint16_t)

TARVINE_KERNEL void FloatRow(RowOp op, ImageResultType mode, float* out, const float* a,
                             const float* b, long n, double top) {
    FloatRows(op, mode, out, a, b, n, top);
}

TARVINE_KERNEL void FloatConstantRow(RowOp op, ImageResultType mode, float* out, const float* in,
                                     long n, float c, double top) {
    FloatRows(op, mode, out, in, c, n, top);
}

} // namespace pixelfamily::kernels
