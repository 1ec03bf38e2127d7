// The display row kernels any x86-64 runs, and the choice among the
// variants.
#include "tiff_convert_slice_rows.h"

#include <cstring>
#include <emmintrin.h>

namespace imgio::display_rows {
namespace {

// Four samples' indices at once, as floatMapIndex gives them.
void portableFloatIndices4(const float* in, __m128d min, __m128d max, __m128d scale,
                           uint32_t* index) {
    const __m128 f = _mm_loadu_ps(in);
    __m128i halves[2];
    const __m128d doubles[2] = {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
    for (int h = 0; h < 2; ++h) {
        const __m128d v = doubles[h];
        __m128d x = _mm_mul_pd(_mm_sub_pd(v, min), scale);
        const __m128d above = _mm_cmpgt_pd(v, max);
        x = _mm_or_pd(_mm_and_pd(above, _mm_set1_pd(65535.0)), _mm_andnot_pd(above, x));
        // Below the minimum and NaN compare false: 0.
        x = _mm_and_pd(_mm_cmpge_pd(v, min), x);
        // maxpd gives its second operand for a NaN product.
        x = _mm_min_pd(_mm_max_pd(x, _mm_setzero_pd()), _mm_set1_pd(65535.0));
        halves[h] = _mm_cvttpd_epi32(x);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi64(halves[0], halves[1]));
}

} // namespace

void u16RowPortable(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* padded,
                    uint8_t* out) {
    const uint8_t* t = padded;
    const uint64_t masks = uint64_t{mask} * 0x0001000100010001ull;
    size_t i = 0;
    // Four samples per load and eight display bytes per store.
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, in + i + 4, 8);
        a &= masks;
        b &= masks;
        const uint64_t bytes = uint64_t{t[a & 0xFFFF]} | uint64_t{t[(a >> 16) & 0xFFFF]} << 8 |
                               uint64_t{t[(a >> 32) & 0xFFFF]} << 16 | uint64_t{t[a >> 48]} << 24 |
                               uint64_t{t[b & 0xFFFF]} << 32 |
                               uint64_t{t[(b >> 16) & 0xFFFF]} << 40 |
                               uint64_t{t[(b >> 32) & 0xFFFF]} << 48 | uint64_t{t[b >> 48]} << 56;
        std::memcpy(out + i, &bytes, 8);
    }
    for (; i < n; ++i)
        out[i] = t[in[i] & mask];
}

void floatRowPortable(const float* in, size_t n, double min, double max, const uint8_t* padded,
                      uint8_t* out) {
    const double scale = floatMapScale(min, max);
    const __m128d minV = _mm_set1_pd(min), maxV = _mm_set1_pd(max), scaleV = _mm_set1_pd(scale);
    // Blocks of indices four at a time, then the gather through the table.
    constexpr size_t kBlock = 512;
    uint32_t index[kBlock];
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t count = std::min(kBlock, n - start);
        const float* block = in + start;
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            portableFloatIndices4(block + i, minV, maxV, scaleV, index + i);
        for (; i < count; ++i)
            index[i] = floatMapIndex(block[i], min, max, scale);
        uint8_t* o = out + start;
        for (i = 0; i < count; ++i)
            o[i] = padded[index[i]];
    }
}

std::vector<U16Variant> u16Variants() {
    std::vector<U16Variant> v{{"portable", u16RowPortable}};
    if (__builtin_cpu_supports("sse4.1"))
        v.push_back({"sse4.1", u16RowSse41});
    return v;
}

std::vector<FloatVariant> floatVariants() {
    std::vector<FloatVariant> v{{"portable", floatRowPortable}};
    if (__builtin_cpu_supports("avx2"))
        v.push_back({"avx2", floatRowAvx2});
    return v;
}

} // namespace imgio::display_rows
