// The grey row kernels for SSE4.1, AVX2 and AVX-512. The gather of table
// bytes is the cost: each byte goes straight from the table into a vector
// lane, so a sample costs two loads and no shifting and merging of bytes in
// general registers. The float indices are worked out in doubles, the
// product divided by the range as pixel::FloatMapIndex does (on AVX2, by a
// product that gives the quotient's index wherever it can). Word rows
// through a shift or scale map need no table: a few vector operations per
// sixteen or thirty-two samples.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

#include "grey_rows_variants.h"
#include "pixel/pixel_types.h"

// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused
// source of their unmasked forms, which it then reports as maybe unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace display::variants {

namespace {

// Sixteen table bytes, the k-th at index at(k). Two vectors are filled in
// turn, so neither chain of inserts waits on the other.
template <class At>
[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i Gather16(const std::uint8_t* t,
                                                                      const At& at) {
    __m128i a = _mm_cvtsi32_si128(t[at(0)]);
    __m128i b = _mm_cvtsi32_si128(t[at(8)]);
    a = _mm_insert_epi8(a, t[at(1)], 1);
    b = _mm_insert_epi8(b, t[at(9)], 1);
    a = _mm_insert_epi8(a, t[at(2)], 2);
    b = _mm_insert_epi8(b, t[at(10)], 2);
    a = _mm_insert_epi8(a, t[at(3)], 3);
    b = _mm_insert_epi8(b, t[at(11)], 3);
    a = _mm_insert_epi8(a, t[at(4)], 4);
    b = _mm_insert_epi8(b, t[at(12)], 4);
    a = _mm_insert_epi8(a, t[at(5)], 5);
    b = _mm_insert_epi8(b, t[at(13)], 5);
    a = _mm_insert_epi8(a, t[at(6)], 6);
    b = _mm_insert_epi8(b, t[at(14)], 6);
    a = _mm_insert_epi8(a, t[at(7)], 7);
    b = _mm_insert_epi8(b, t[at(15)], 7);
    return _mm_unpacklo_epi64(a, b);
}

// Sixteen table bytes for sixteen indices, each AND the mask's bits (the
// mask repeated in each 16-bit part of a word). The indices are read four
// to a 64-bit load, which leaves the load ports to the table.
[[gnu::target("sse4.1")]] inline __m128i Look16(const std::uint16_t* index, std::uint64_t masks,
                                                const std::uint8_t* t) {
    std::uint64_t w[4];
    std::memcpy(w, index, sizeof w);
    for (std::uint64_t& four : w)
        four &= masks;
    return Gather16(t, [&w](int i) { return (w[i / 4] >> (16 * (i % 4))) & 0xFFFF; });
}

// Sixteen table bytes for sixteen byte indices, read in one load.
[[gnu::target("sse4.1")]] inline __m128i Look16Bytes(const std::uint8_t* index,
                                                     const std::uint8_t* t) {
    const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index));
    const std::uint64_t lo = std::uint64_t(_mm_cvtsi128_si64(i));
    const std::uint64_t hi = std::uint64_t(_mm_extract_epi64(i, 1));
    return Gather16(t, [lo, hi](int k) { return ((k < 8 ? lo : hi) >> (8 * (k % 8))) & 0xFF; });
}

// The mask in each 16-bit part of a word.
inline std::uint64_t Masks(std::uint16_t mask) {
    return std::uint64_t{mask} * 0x0001000100010001ull;
}

// Eight floats' indices as pixel::FloatMapIndex gives them, as 16-bit values.
struct FloatIndices8 {
    static constexpr std::size_t kStep = 8;
    __m256d min, max, range;
    [[gnu::target("avx2")]] void operator()(const float* in, std::uint16_t* index) const;
};

[[gnu::target("avx2")]] inline void FloatIndices8::operator()(const float* in,
                                                              std::uint16_t* index) const {
    const __m256 f = _mm256_loadu_ps(in);
    const __m256d doubles[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(f)),
                                _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1))};
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
        const __m256d v = doubles[h];
        __m256d x = _mm256_div_pd(
            _mm256_mul_pd(_mm256_sub_pd(v, min), _mm256_set1_pd(pixel::kFloatMapSpan)), range);
        // maxpd gives its second operand for a NaN quotient.
        x = _mm256_min_pd(_mm256_max_pd(x, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
        x = _mm256_blendv_pd(x, _mm256_set1_pd(65535.0), _mm256_cmp_pd(v, max, _CMP_GT_OQ));
        // Below the minimum and NaN compare false: 0.
        x = _mm256_and_pd(_mm256_cmp_pd(v, min, _CMP_GE_OQ), x);
        halves[h] = _mm256_cvttpd_epi32(x);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_packus_epi32(halves[0], halves[1]));
}

// Eight floats' indices by a product in place of the quotient, wherever the
// product tells the quotient's index. (v - min) x 65280 / range is worked
// out as v x f + c in one fused step, f = 65280 / range and c = 1.5 x 2^36 -
// min x f: the sum lies where doubles are 2^-16 apart, so the low 32 bits of
// its mantissa hold the index (high half) and the fraction in 2^-16ths (low
// half). It is within 2^-16 + 2^-34 of c + the quotient (c and the sum
// rounded once each); a fraction at least 2/65536 from a whole number has
// the quotient's index. Eight with one lane nearer go to the quotient.
// Values at or below the minimum fall short of c + 1/2 and are raised to it
// (index 0, NaN too: maxpd gives its second operand); values above the
// maximum take 65535 by their own test. Values that keep landing on whole
// levels (integral values on a range of whole numbers) would pay for both:
// each eight the product serves earns a credit, each miss costs 64, and
// once the credit (at most four misses' worth) is spent the rest of the
// call takes the quotient alone. Other values miss about one eight in
// 2 700, which costs nothing more.
class FloatIndicesByProduct8 {
public:
    static constexpr std::size_t kStep = 8;

    [[gnu::target("avx2")]] FloatIndicesByProduct8(double min, double max);
    [[gnu::target("avx2,fma")]] void operator()(const float* in, std::uint16_t* index);
    bool GaveUp() const { return credit_ <= 0; }
    const FloatIndices8& Quotient() const { return quotient_; }

private:
    static constexpr double kBase = 0x1.8p36;
    static constexpr int kMissCost = 64;
    static constexpr int kMostCredit = 4 * kMissCost;

    [[gnu::target("avx2,fma")]] __m128i Four(__m128 f, __m128i& nearWhole) const;
    [[gnu::target("avx2,fma")]] bool Product(const float* in, std::uint16_t* index) const;

    FloatIndices8 quotient_;
    __m128d factor_{}, offset_{};
    __m128 maxBelow_{}; // the largest float not above the maximum
    int credit_ = 0;
};

[[gnu::target("avx2")]] FloatIndicesByProduct8::FloatIndicesByProduct8(double min, double max)
    : quotient_{_mm256_set1_pd(min), _mm256_set1_pd(max), _mm256_set1_pd(FloatMapRange(min, max))} {
    const double factor = pixel::kFloatMapSpan / FloatMapRange(min, max);
    // Beyond these the sum leaves its binade or the bound tests their
    // floats: the quotient serves.
    if (!(std::isfinite(min) && max >= min && std::fabs(max) <= std::numeric_limits<float>::max() &&
          std::isfinite(factor) && std::fabs(min * factor) < 0x1p34))
        return;
    float maxBelow = static_cast<float>(max);
    if (double(maxBelow) > max)
        maxBelow = std::nextafter(maxBelow, -std::numeric_limits<float>::infinity());
    factor_ = _mm_set1_pd(factor);
    offset_ = _mm_set1_pd(std::fma(-min, factor, kBase));
    maxBelow_ = _mm_set1_ps(maxBelow);
    credit_ = kMostCredit;
}

// Four lanes: their index words (65535 above the maximum) in 32-bit lanes,
// and all ones in the lanes too near a whole number. In 128-bit halves, which
// need no exchange of lanes across a 256-bit vector.
[[gnu::target("avx2,fma")]] inline __m128i FloatIndicesByProduct8::Four(__m128 f,
                                                                        __m128i& nearWhole) const {
    const __m128d floor = _mm_set1_pd(kBase + 0.5);
    const __m128d y0 = _mm_max_pd(_mm_fmadd_pd(_mm_cvtps_pd(f), factor_, offset_), floor);
    const __m128d y1 =
        _mm_max_pd(_mm_fmadd_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), factor_, offset_), floor);
    const __m128i low =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(y0), _mm_castpd_ps(y1), 0x88));
    const __m128i fractionNext =
        _mm_and_si128(_mm_add_epi32(low, _mm_set1_epi32(1)), _mm_set1_epi32(0xFFFF));
    const __m128i top = _mm_castps_si128(_mm_cmpgt_ps(f, maxBelow_));
    nearWhole = _mm_andnot_si128(top, _mm_cmpgt_epi32(_mm_set1_epi32(3), fractionNext));
    return _mm_or_si128(_mm_srli_epi32(low, 16), _mm_srli_epi32(top, 16));
}

[[gnu::target("avx2,fma")]] inline bool
FloatIndicesByProduct8::Product(const float* in, std::uint16_t* index) const {
    __m128i near0, near1;
    const __m128i k0 = Four(_mm_loadu_ps(in), near0);
    const __m128i k1 = Four(_mm_loadu_ps(in + 4), near1);
    const __m128i nearWhole = _mm_or_si128(near0, near1);
    if (!_mm_testz_si128(nearWhole, nearWhole))
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_packus_epi32(k0, k1));
    return true;
}

[[gnu::target("avx2,fma")]] inline void FloatIndicesByProduct8::operator()(const float* in,
                                                                           std::uint16_t* index) {
    if (credit_ > 0) {
        if (Product(in, index)) {
            credit_ = std::min(credit_ + 1, kMostCredit);
            return;
        }
        credit_ -= kMissCost;
    }
    quotient_(in, index);
}

// Sixteen floats' indices, eight doubles at a time.
struct FloatIndices16 {
    static constexpr std::size_t kStep = 16;
    __m512d min, max, range;
    [[gnu::target("avx512f,avx512vl,avx512dq,avx512bw")]] void
    operator()(const float* in, std::uint16_t* index) const;
};

[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw")]] inline void
FloatIndices16::operator()(const float* in, std::uint16_t* index) const {
    const __m512 f = _mm512_loadu_ps(in);
    const __m512d doubles[2] = {
        _mm512_cvtps_pd(_mm512_castps512_ps256(f)),
        _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(f), 1)))};
    for (int h = 0; h < 2; ++h) {
        const __m512d v = doubles[h];
        __m512d x = _mm512_div_pd(
            _mm512_mul_pd(_mm512_sub_pd(v, min), _mm512_set1_pd(pixel::kFloatMapSpan)), range);
        x = _mm512_min_pd(_mm512_max_pd(x, _mm512_setzero_pd()), _mm512_set1_pd(65535.0));
        x = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, max, _CMP_GT_OQ), x,
                                 _mm512_set1_pd(65535.0));
        const __mmask8 atOrAboveMin = _mm512_cmp_pd_mask(v, min, _CMP_GE_OQ);
        const __m256i k = _mm512_maskz_cvttpd_epu32(atOrAboveMin, x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + 8 * h), _mm256_cvtepi32_epi16(k));
    }
}

// Blocks of indices, then the gather through the table, or for a shift or
// scale map (shift 0 or more) its arithmetic; short blocks, so that the
// arithmetic of one overlaps the table loads of the one before.
template <class Indices>
[[gnu::always_inline]] inline void
FloatBlocks(const float* in, std::size_t n, double min, double max, const std::uint8_t* padded,
            int shift, std::uint16_t scale, std::uint8_t* out, Indices& indices) {
    constexpr std::size_t Step = Indices::kStep;
    constexpr std::size_t kBlock = 64;
    alignas(16) std::uint16_t index[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        // Indices that have given up a faster way: the rest by the quotient's
        // own loop.
        if constexpr (requires { indices.Quotient(); })
            if (indices.GaveUp()) {
                FloatBlocks(in + start, n - start, min, max, padded, shift, scale, out + start,
                            indices.Quotient());
                return;
            }
        const std::size_t count = std::min(kBlock, n - start);
        const float* block = in + start;
        std::uint8_t* o = out + start;
        std::size_t i = 0;
        for (; i + Step <= count; i += Step)
            indices(block + i, index + i);
        for (; i < count; ++i)
            index[i] = std::uint16_t(pixel::FloatMapIndex(block[i], min, max));
        if (shift >= 0) {
            if (scale != 0)
                ScaledWordRowSse41(index, count, 0xFFFF, scale, shift, o);
            else
                ShiftedWordRowSse41(index, count, 0xFFFF, shift, o);
            continue;
        }
        for (i = 0; i + 16 <= count; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                             Look16(index + i, Masks(0xFFFF), padded));
        for (; i < count; ++i)
            o[i] = padded[index[i]];
    }
}

// A shift map's levels of eight (sixteen) words, as 16-bit values 0..255.
[[gnu::target("sse4.1")]] inline __m128i Levels8(const std::uint16_t* at, __m128i masks,
                                                 __m128i count) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_min_epu16(_mm_srl_epi16(_mm_and_si128(v, masks), count), _mm_set1_epi16(255));
}

[[gnu::target("avx2")]] inline __m256i Levels16(const std::uint16_t* at, __m256i masks,
                                                __m128i count) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_min_epu16(_mm256_srl_epi16(_mm256_and_si256(v, masks), count),
                            _mm256_set1_epi16(255));
}

// A scale map's levels: the high half of the product, shifted, then the
// same min with 255.
[[gnu::target("sse4.1")]] inline __m128i ScaledLevels8(const std::uint16_t* at, __m128i masks,
                                                       __m128i scale, __m128i count) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_min_epu16(_mm_srl_epi16(_mm_mulhi_epu16(_mm_and_si128(v, masks), scale), count),
                         _mm_set1_epi16(255));
}

[[gnu::target("avx2")]] inline __m256i ScaledLevels16(const std::uint16_t* at, __m256i masks,
                                                      __m256i scale, __m128i count) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return _mm256_min_epu16(
        _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_and_si256(v, masks), scale), count),
        _mm256_set1_epi16(255));
}

} // namespace

[[gnu::target("sse4.1")]] void WordRowSse41(const std::uint16_t* in, std::size_t n,
                                            std::uint16_t mask, const std::uint8_t* padded,
                                            std::uint8_t* out) {
    const std::uint64_t masks = Masks(mask);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Look16(in + i, masks, padded));
    for (; i < n; ++i)
        out[i] = padded[in[i] & mask];
}

// The shift map's arithmetic: AND, shift, unsigned min with 255, then the
// saturating pack, which leaves 0..255 as it is.
[[gnu::target("sse4.1")]] void ShiftedWordRowSse41(const std::uint16_t* in, std::size_t n,
                                                   std::uint16_t mask, int shift,
                                                   std::uint8_t* out) {
    const __m128i masks = _mm_set1_epi16(static_cast<short>(mask));
    const __m128i count = _mm_cvtsi32_si128(shift);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm_packus_epi16(Levels8(in + i, masks, count), Levels8(in + i + 8, masks, count)));
    ShiftedWordRowBaseline(in + i, n - i, mask, shift, out + i);
}

[[gnu::target("avx2")]] void ShiftedWordRowAvx2(const std::uint16_t* in, std::size_t n,
                                                std::uint16_t mask, int shift, std::uint8_t* out) {
    const __m256i masks = _mm256_set1_epi16(static_cast<short>(mask));
    const __m128i count = _mm_cvtsi32_si128(shift);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // The pack works within 128-bit lanes: the quarters are put back in
        // order after it.
        const __m256i packed = _mm256_packus_epi16(Levels16(in + i, masks, count),
                                                   Levels16(in + i + 16, masks, count));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    ShiftedWordRowSse41(in + i, n - i, mask, shift, out + i);
}

[[gnu::target("sse4.1")]] void ScaledWordRowSse41(const std::uint16_t* in, std::size_t n,
                                                  std::uint16_t mask, std::uint16_t scale,
                                                  int shift, std::uint8_t* out) {
    const __m128i masks = _mm_set1_epi16(static_cast<short>(mask));
    const __m128i scales = _mm_set1_epi16(static_cast<short>(scale));
    const __m128i count = _mm_cvtsi32_si128(shift);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(ScaledLevels8(in + i, masks, scales, count),
                                          ScaledLevels8(in + i + 8, masks, scales, count)));
    ScaledWordRowBaseline(in + i, n - i, mask, scale, shift, out + i);
}

[[gnu::target("avx2")]] void ScaledWordRowAvx2(const std::uint16_t* in, std::size_t n,
                                               std::uint16_t mask, std::uint16_t scale, int shift,
                                               std::uint8_t* out) {
    const __m256i masks = _mm256_set1_epi16(static_cast<short>(mask));
    const __m256i scales = _mm256_set1_epi16(static_cast<short>(scale));
    const __m128i count = _mm_cvtsi32_si128(shift);
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i packed =
            _mm256_packus_epi16(ScaledLevels16(in + i, masks, scales, count),
                                ScaledLevels16(in + i + 16, masks, scales, count));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    ScaledWordRowSse41(in + i, n - i, mask, scale, shift, out + i);
}

[[gnu::target("sse4.1")]] void ByteRowSse41(const std::uint8_t* in, std::size_t n,
                                            const std::uint8_t* padded, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Look16Bytes(in + i, padded));
    for (; i < n; ++i)
        out[i] = padded[in[i]];
}

[[gnu::target("avx2,fma")]] void FloatRowAvx2(const float* in, std::size_t n, double min,
                                              double max, const std::uint8_t* padded,
                                              std::uint8_t* out) {
    FloatIndicesByProduct8 indices(min, max);
    FloatBlocks(in, n, min, max, padded, -1, 0, out, indices);
}

[[gnu::target("avx2,fma")]] void ArithmeticFloatRowAvx2(const float* in, std::size_t n, double min,
                                                        double max, int shift, std::uint16_t scale,
                                                        std::uint8_t* out) {
    FloatIndicesByProduct8 indices(min, max);
    FloatBlocks(in, n, min, max, nullptr, shift, scale, out, indices);
}

[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw")]] void
FloatRowAvx512(const float* in, std::size_t n, double min, double max, const std::uint8_t* padded,
               std::uint8_t* out) {
    const FloatIndices16 indices{_mm512_set1_pd(min), _mm512_set1_pd(max),
                                 _mm512_set1_pd(FloatMapRange(min, max))};
    FloatBlocks(in, n, min, max, padded, -1, 0, out, indices);
}

[[gnu::target("avx512f,avx512vl,avx512dq,avx512bw")]] void
ArithmeticFloatRowAvx512(const float* in, std::size_t n, double min, double max, int shift,
                         std::uint16_t scale, std::uint8_t* out) {
    const FloatIndices16 indices{_mm512_set1_pd(min), _mm512_set1_pd(max),
                                 _mm512_set1_pd(FloatMapRange(min, max))};
    FloatBlocks(in, n, min, max, nullptr, shift, scale, out, indices);
}

} // namespace display::variants

#pragma GCC diagnostic pop
