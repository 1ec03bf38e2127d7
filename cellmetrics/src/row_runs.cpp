/*
 * Splits a row into maximal runs of pixels that differ from the background and appends them from
 * left to right with inclusive ends. Each entry point first empties the caller's vector, so an
 * empty column range leaves no runs. Integer rows whose background no pixel can equal become a
 * single run over the whole range. Bytes go through a block loop with a scalar tail, while words
 * and floats share one scalar loop.
 */
#include "row_runs.h"

#include <emmintrin.h>

#include <cmath>

namespace cellmetrics {

namespace {

// The integer the background equals, or -1 when no pixel value of the type
// can equal it (every pixel is then a particle pixel).
int64_t IntegerBackground(double value, int64_t largest) {
    // The range is tested before the cast, and NaN fails it. For bytes, 12.5 and 300 both give -1.
    if (value >= 0 && value <= double(largest) && std::floor(value) == value)
        return int64_t(value);
    return -1;
}

// The bound is tested before each pixel is read, so nothing beyond `last` is touched.
template <class Pixel, class IsSet>
void ScalarRuns(const Pixel* row, int32_t first, int32_t last, IsSet isSet,
                std::vector<Run>& runs) {
    int32_t x = first;
    while (x <= last) {
        while (x <= last && !isSet(row[x]))
            ++x;
        if (x > last)
            break;
        const int32_t start = x;
        while (x <= last && isSet(row[x]))
            ++x;
        runs.push_back({start, x - 1});
    }
}

} // namespace

void FindRuns8(const uint8_t* row, ColumnRange columns, Background background,
               std::vector<Run>& runs) {
    runs.clear();
    const int64_t bg = IntegerBackground(background.value, 255);
    if (columns.last < columns.first)
        return;
    if (bg < 0) {
        runs.push_back({columns.first, columns.last});
        return;
    }
    const uint8_t b = uint8_t(bg);
    const __m128i fill = _mm_set1_epi8(char(b));
    int32_t x = columns.first;
    // Start of the open run, or -1 when none is open. It carries over between blocks and into the
    // tail, so a run may span them.
    int32_t start = -1;
    // Blocks of sixteen: a mask of the pixels that equal the background.
    while (x + 15 <= columns.last) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // Bit 0 belongs to the leftmost pixel of the block.
        uint32_t same = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fill)));
        // A block of pure background with no run open, or of pure particle pixels within an open
        // run, changes nothing and is skipped whole.
        if (start < 0 && same == 0xFFFF) {
            x += 16;
            continue;
        }
        if (start >= 0 && same == 0) {
            x += 16;
            continue;
        }
        uint32_t set = ~same & 0xFFFF;
        int32_t bit = 0;
        // Alternates between finding the start and the end of a run. With `same` 0xFFC7, `set` is
        // 0x0038: the run opens at bit 3, the next background pixel is at bit 6, and x + 3 to x +
        // 5 is stored. The tests for zero are needed because __builtin_ctz is undefined for 0.
        while (bit < 16) {
            if (start < 0) {
                const uint32_t rest = set >> bit;
                if (rest == 0)
                    break;
                bit += __builtin_ctz(rest);
                start = x + bit;
            } else {
                const uint32_t rest = (same >> bit) & (0xFFFFu >> bit);
                if (rest == 0)
                    break;
                bit += __builtin_ctz(rest);
                runs.push_back({start, x + bit - 1});
                start = -1;
            }
        }
        x += 16;
    }
    for (; x <= columns.last; ++x) {
        const bool isSet = row[x] != b;
        if (isSet && start < 0) {
            start = x;
        } else if (!isSet && start >= 0) {
            runs.push_back({start, x - 1});
            start = -1;
        }
    }
    if (start >= 0)
        runs.push_back({start, columns.last});
}

void FindRuns16(const uint16_t* row, ColumnRange columns, Background background, uint16_t mask,
                std::vector<Run>& runs) {
    runs.clear();
    if (columns.last < columns.first)
        return;
    // The limit is 65535 for masked values too. Under a mask of 0x0FFF a background of 5000
    // matches no pixel, so the whole range still becomes one run.
    const int64_t bg = IntegerBackground(background.value, 65535);
    if (bg < 0) {
        runs.push_back({columns.first, columns.last});
        return;
    }
    const uint16_t b = uint16_t(bg);
    ScalarRuns(
        row, columns.first, columns.last, [b, mask](uint16_t v) { return uint16_t(v & mask) != b; },
        runs);
}

void FindRunsFloat(const float* row, ColumnRange columns, Background background,
                   std::vector<Run>& runs) {
    runs.clear();
    if (columns.last < columns.first)
        return;
    // Without the rounding, a background of 0.1 would differ from a pixel holding 0.1 as float.
    // NaN pixels differ from any background and count as set.
    const float b = float(background.value);
    ScalarRuns(
        row, columns.first, columns.last, [b](float v) { return v != b; }, runs);
}

} // namespace cellmetrics
