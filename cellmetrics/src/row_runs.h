// Reduces one row of pixels to its runs of particle pixels: the pixels
// whose value differs from the background, within an inclusive column
// range. 8-bit rows are compared sixteen pixels at a time.
#pragma once

#include "object_tracker.h"

#include <cstdint>
#include <vector>

namespace cellmetrics {

struct ColumnRange {
    int32_t first;
    int32_t last; // inclusive; no column when last < first
};

// The background as each pixel type compares it: 8- and 16-bit values are
// compared with the double as numbers, 12-bit values after masking with
// 0x0FFF, float pixels with the background rounded to float.
struct Background {
    double value;
};

void FindRuns8(const uint8_t* row, ColumnRange columns, Background background,
               std::vector<Run>& runs);
void FindRuns16(const uint16_t* row, ColumnRange columns, Background background, uint16_t mask,
                std::vector<Run>& runs);
void FindRunsFloat(const float* row, ColumnRange columns, Background background,
                   std::vector<Run>& runs);

} // namespace cellmetrics
