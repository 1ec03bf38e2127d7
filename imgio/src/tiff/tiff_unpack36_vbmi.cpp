// The 12-bit RGB unpacking kernel for processors with AVX-512 VBMI. Each
// sample is a big-endian 16-bit word of its group: the high twelve bits of
// the word at its first byte when it starts on a byte, else the low twelve
// bits of the word one byte before. Eight groups (72 bytes) give sixteen
// pixels of each colour: a byte permutation per colour gathers its words,
// and a shift per lane and a mask finish them.
#include "tiff_unpack36_rows.h"

#include <immintrin.h>

namespace imgio::unpack36_rows {
namespace {

// Byte offsets in its group of the word holding each sample of a pixel pair,
// for the even and the odd pixel of red, green and blue.
constexpr uint8_t kVbmiWordOffset[3][2] = {{0, 4}, {1, 6}, {3, 7}};

struct VbmiShuffle {
    // Per colour: the source byte of each byte of its sixteen words (the
    // upper half of the vector unused), and the right shift per lane: 4
    // where the sample starts on a byte.
    alignas(64) uint8_t bytes[3][64];
    alignas(64) uint16_t shift[3][32];
};

constexpr VbmiShuffle vbmiShuffle() {
    VbmiShuffle s{};
    for (int colour = 0; colour < 3; ++colour)
        for (int pixel = 0; pixel < 16; ++pixel) {
            const int odd = pixel % 2;
            const int at = 9 * (pixel / 2) + kVbmiWordOffset[colour][odd];
            // Little-endian lanes: the word's second byte is the low one.
            s.bytes[colour][2 * pixel] = static_cast<uint8_t>(at + 1);
            s.bytes[colour][2 * pixel + 1] = static_cast<uint8_t>(at);
            // Red and blue start on a byte for the even pixel, green for the
            // odd one.
            const bool startsOnByte = colour == 1 ? odd == 1 : odd == 0;
            s.shift[colour][pixel] = startsOnByte ? 4 : 0;
        }
    return s;
}

constexpr VbmiShuffle kVbmiShuffle = vbmiShuffle();

} // namespace

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
rowVbmi(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green, uint16_t* blue) {
    __m512i bytes[3], shift[3];
    for (int c = 0; c < 3; ++c) {
        bytes[c] = _mm512_load_si512(kVbmiShuffle.bytes[c]);
        shift[c] = _mm512_load_si512(kVbmiShuffle.shift[c]);
    }
    const __m512i twelveBits = _mm512_set1_epi16(0x0FFF);
    uint16_t* const out[3] = {red, green, blue};
    const uint32_t pairs = width / 2;
    uint32_t p = 0;
    for (; p + 8 <= pairs; p += 8) {
        const uint8_t* in = row + size_t{9} * p;
        const __m512i low = _mm512_loadu_si512(in);
        const __m512i high = _mm512_maskz_loadu_epi8(0xFF, in + 64);
        for (int c = 0; c < 3; ++c) {
            const __m512i words = _mm512_permutex2var_epi8(low, bytes[c], high);
            _mm512_mask_storeu_epi16(
                out[c] + 2 * p, 0xFFFF,
                _mm512_and_si512(_mm512_srlv_epi16(words, shift[c]), twelveBits));
        }
    }
    rowPortable(row + size_t{9} * p, width - 2 * p, red + 2 * p, green + 2 * p, blue + 2 * p);
}

} // namespace imgio::unpack36_rows
