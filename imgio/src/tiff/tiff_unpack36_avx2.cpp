// The 12-bit RGB unpacking kernel for processors with AVX2. Each sample is
// a big-endian 16-bit word of its group: the high twelve bits of the word at
// its first byte when it starts on a byte, else the low twelve bits of the
// word one byte before. Four groups (36 bytes) give eight pixels of each
// colour. Byte shuffles work within 16-byte halves, so each load holds two
// groups, one in each half (the second half 2 bytes on, where the whole of
// its group fits); per colour a shuffle of each load puts its words in
// place, and the halves are merged.
#include "tiff_unpack36_rows.h"

#include <immintrin.h>

namespace imgio::unpack36_rows {
namespace {

// Byte offsets in its group of the word holding each sample of a pixel pair,
// for the even and the odd pixel of red, green and blue.
constexpr uint8_t kAvx2WordOffset[3][2] = {{0, 4}, {1, 6}, {3, 7}};

struct Avx2Shuffle {
    // Per colour and load: the source byte (in its half) of each byte of
    // the result, 0x80 for none. The first load brings the words of pixels
    // 0-3, the second those of pixels 4-7.
    alignas(32) uint8_t bytes[3][2][32];
};

constexpr Avx2Shuffle avx2Shuffle() {
    Avx2Shuffle s{};
    for (int colour = 0; colour < 3; ++colour)
        for (int load = 0; load < 2; ++load) {
            for (int i = 0; i < 32; ++i)
                s.bytes[colour][load][i] = 0x80;
            for (int pixel = 4 * load; pixel < 4 * load + 4; ++pixel) {
                const int group = pixel / 2;
                // The low half holds its group at byte 0, the high half at
                // byte 7.
                const int half = group % 2;
                const int at = 7 * half + kAvx2WordOffset[colour][pixel % 2];
                uint8_t* out = s.bytes[colour][load] + 16 * half;
                // Little-endian lanes: the word's second byte is the low one.
                out[2 * pixel] = static_cast<uint8_t>(at + 1);
                out[2 * pixel + 1] = static_cast<uint8_t>(at);
            }
        }
    return s;
}

constexpr Avx2Shuffle kAvx2Shuffle = avx2Shuffle();

// Two groups: the first in the low half, the second (9 bytes on) in the
// high half starting at its byte 7.
__attribute__((target("avx2"))) inline __m256i avx2TwoGroups(const uint8_t* in) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + 2),
                               reinterpret_cast<const __m128i*>(in));
}

} // namespace

__attribute__((target("avx2"))) void rowAvx2(const uint8_t* row, uint32_t width, uint16_t* red,
                                             uint16_t* green, uint16_t* blue) {
    __m256i bytes[3][2];
    for (int c = 0; c < 3; ++c)
        for (int l = 0; l < 2; ++l)
            bytes[c][l] =
                _mm256_load_si256(reinterpret_cast<const __m256i*>(kAvx2Shuffle.bytes[c][l]));
    const __m128i twelveBits = _mm_set1_epi16(0x0FFF);
    uint16_t* const out[3] = {red, green, blue};
    const uint32_t pairs = width / 2;
    uint32_t p = 0;
    for (; p + 4 <= pairs; p += 4) {
        const uint8_t* in = row + size_t{9} * p;
        const __m256i first = avx2TwoGroups(in);
        const __m256i second = avx2TwoGroups(in + 18);
        for (int c = 0; c < 3; ++c) {
            const __m256i words = _mm256_or_si256(_mm256_shuffle_epi8(first, bytes[c][0]),
                                                  _mm256_shuffle_epi8(second, bytes[c][1]));
            const __m128i v =
                _mm_or_si128(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            // Red and blue start on a byte for the even pixels, green for
            // the odd ones.
            const __m128i samples =
                c == 1 ? _mm_blend_epi16(_mm_and_si128(v, twelveBits), _mm_srli_epi16(v, 4), 0xAA)
                       : _mm_blend_epi16(_mm_and_si128(v, twelveBits), _mm_srli_epi16(v, 4), 0x55);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + 2 * p), samples);
        }
    }
    rowPortable(row + size_t{9} * p, width - 2 * p, red + 2 * p, green + 2 * p, blue + 2 * p);
}

} // namespace imgio::unpack36_rows
