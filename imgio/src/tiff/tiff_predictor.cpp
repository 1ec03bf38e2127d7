// Horizontal differencing, the predictor of LZW strips.
#include "tiff_codec_internal.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imgio {

// Replaces each sample of a row by its difference from the sample one stride before it, and adds
// the differences up again, both in place. predictorSetup turns the directory's tags into a kind
// (0 none, 2 bytes, 4 words of 16 bits) and a stride counted in samples, and applyPredictor and
// undoPredictor take those two with each row. Kind 0 leaves the row as it is. Sums and differences
// wrap at the sample's width, so undoing gives back the exact values, and no row depends on
// another.
bool predictorSetup(const TifHandle& h, int& kind, uint16_t& stride) {
    const TifDirectory& d = h.dir;
    if (d.predictor == 1) {
        kind = 0;
        stride = 0;
        return true;
    }
    if (d.predictor != 2)
        return false;
    // Interleaved RGB has stride 3, so red is taken from red; with the planes apart the neighbour
    // is one sample back.
    stride = d.planarConfig == 1 ? d.samplesPerPixel : 1;
    if (d.bitsPerSample == 8)
        kind = 2;
    else if (d.bitsPerSample == 16)
        kind = 4;
    else
        return false;
    return true;
}

void applyPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n) {
    if (kind == 2) {
        // Runs from the end so that row[i - stride] still holds its original value: 10, 12, 15
        // becomes 10, 2, 3. The first stride samples stay as they are.
        for (uint32_t i = n; i-- > stride;)
            row[i] = static_cast<uint8_t>(row[i] - row[i - stride]);
    } else if (kind == 4) {
        const uint32_t count = n / 2;
        for (uint32_t i = count; i-- > stride;) {
            uint16_t a, b;
            std::memcpy(&a, row + 2 * i, 2);
            std::memcpy(&b, row + 2 * (i - stride), 2);
            a = static_cast<uint16_t>(a - b);
            std::memcpy(row + 2 * i, &a, 2);
        }
    }
}

namespace {

// Running sums of neighbouring samples (stride 1): each block of 16 bytes
// sums within itself in log steps and adds the last sum of the block
// before. Returns how many bytes were done; the rest go one by one.
uint32_t undoAdjacent8(uint8_t* row, uint32_t n) {
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
        // Spreads byte 15, the block's last sum, over all 16 bytes: doubling makes it the top
        // word, which is then copied across.
        const __m128i high = _mm_shufflehi_epi16(_mm_unpackhi_epi8(x, x), 0xFF);
        carry = _mm_shuffle_epi32(high, 0xFF);
    }
#endif
    return i;
}

uint32_t undoAdjacent16(uint8_t* row, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * i));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * i), x);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);
    }
#endif
    return i;
}

} // namespace

void undoPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n) {
    if (kind == 2) {
        uint32_t i = stride == 1 ? undoAdjacent8(row, n) : 0;
        // The first samples were stored whole, so sums start at stride. After the blocks, row[i -
        // 1] is already a finished sum and the loop goes on from it.
        for (i = std::max<uint32_t>(i, stride); i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
    } else if (kind == 4) {
        const uint32_t count = n / 2;
        uint32_t i = stride == 1 ? undoAdjacent16(row, count) : 0;
        for (i = std::max<uint32_t>(i, stride); i < count; ++i) {
            uint16_t a, b;
            std::memcpy(&a, row + 2 * i, 2);
            std::memcpy(&b, row + 2 * (i - stride), 2);
            a = static_cast<uint16_t>(a + b);
            std::memcpy(row + 2 * i, &a, 2);
        }
    }
}

} // namespace imgio
