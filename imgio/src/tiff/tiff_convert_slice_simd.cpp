// The display row kernels for processors with SSE4.1 and AVX2, chosen at
// run time. The gather of table bytes is the cost: each byte goes straight
// from the table into a vector lane, so a sample costs two loads and no
// shifting and merging of bytes in general registers.
#include "tiff_convert_slice_rows.h"

#include <immintrin.h>

namespace imgio::display_rows {
namespace {

// Sixteen table bytes for sixteen (masked) indices.
__attribute__((target("sse4.1"))) inline __m128i simdLook16(const uint16_t* index, uint16_t mask,
                                                            const uint8_t* t) {
    // Two vectors filled in turn, so neither chain of inserts waits on the
    // other.
    __m128i a = _mm_cvtsi32_si128(t[index[0] & mask]);
    __m128i b = _mm_cvtsi32_si128(t[index[8] & mask]);
    a = _mm_insert_epi8(a, t[index[1] & mask], 1);
    b = _mm_insert_epi8(b, t[index[9] & mask], 1);
    a = _mm_insert_epi8(a, t[index[2] & mask], 2);
    b = _mm_insert_epi8(b, t[index[10] & mask], 2);
    a = _mm_insert_epi8(a, t[index[3] & mask], 3);
    b = _mm_insert_epi8(b, t[index[11] & mask], 3);
    a = _mm_insert_epi8(a, t[index[4] & mask], 4);
    b = _mm_insert_epi8(b, t[index[12] & mask], 4);
    a = _mm_insert_epi8(a, t[index[5] & mask], 5);
    b = _mm_insert_epi8(b, t[index[13] & mask], 5);
    a = _mm_insert_epi8(a, t[index[6] & mask], 6);
    b = _mm_insert_epi8(b, t[index[14] & mask], 6);
    a = _mm_insert_epi8(a, t[index[7] & mask], 7);
    b = _mm_insert_epi8(b, t[index[15] & mask], 7);
    return _mm_unpacklo_epi64(a, b);
}

// Eight floats' indices as floatMapIndex gives them, as 16-bit values.
__attribute__((target("avx2"))) inline void
simdFloatIndices8(const float* in, __m256d min, __m256d max, __m256d scale, uint16_t* index) {
    const __m256 f = _mm256_loadu_ps(in);
    const __m256d doubles[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(f)),
                                _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1))};
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
        const __m256d v = doubles[h];
        __m256d x = _mm256_mul_pd(_mm256_sub_pd(v, min), scale);
        x = _mm256_blendv_pd(x, _mm256_set1_pd(65535.0), _mm256_cmp_pd(v, max, _CMP_GT_OQ));
        // Below the minimum and NaN compare false: 0.
        x = _mm256_and_pd(_mm256_cmp_pd(v, min, _CMP_GE_OQ), x);
        // maxpd gives its second operand for a NaN product.
        x = _mm256_min_pd(_mm256_max_pd(x, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
        halves[h] = _mm256_cvttpd_epi32(x);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_packus_epi32(halves[0], halves[1]));
}

} // namespace

__attribute__((target("sse4.1"))) void u16RowSse41(const uint16_t* in, size_t n, uint16_t mask,
                                                   const uint8_t* padded, uint8_t* out) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), simdLook16(in + i, mask, padded));
    for (; i < n; ++i)
        out[i] = padded[in[i] & mask];
}

__attribute__((target("avx2"))) void floatRowAvx2(const float* in, size_t n, double min, double max,
                                                  const uint8_t* padded, uint8_t* out) {
    const double scale = floatMapScale(min, max);
    const __m256d minV = _mm256_set1_pd(min), maxV = _mm256_set1_pd(max);
    const __m256d scaleV = _mm256_set1_pd(scale);
    // Blocks of indices eight at a time, then the gather through the table;
    // short blocks, so that the arithmetic of one overlaps the table loads
    // of the one before.
    constexpr size_t kBlock = 64;
    alignas(16) uint16_t index[kBlock];
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t count = std::min(kBlock, n - start);
        const float* block = in + start;
        uint8_t* o = out + start;
        size_t i = 0;
        for (; i + 8 <= count; i += 8)
            simdFloatIndices8(block + i, minV, maxV, scaleV, index + i);
        for (; i < count; ++i)
            index[i] = static_cast<uint16_t>(floatMapIndex(block[i], min, max, scale));
        for (i = 0; i + 16 <= count; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                             simdLook16(index + i, 0xFFFF, padded));
        for (; i < count; ++i)
            o[i] = padded[index[i]];
    }
}

} // namespace imgio::display_rows
