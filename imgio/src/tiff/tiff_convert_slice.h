// One plane in display bytes: grey through the image's map table, colour
// with red and blue exchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgio {

// Float samples to map indices: (v - min) x 65280 / (max - min) truncated
// (span 1 when min = max), 0 below min, 65535 above max, NaN 0; every index
// then clamped to the table's last entry.
void convertFloatRow(const float* in, size_t n, double min, double max, const uint8_t* table,
                     size_t tableSize, uint8_t* out);
// Integer samples (masked) through the table, clamped to its last entry.
void convertU16Row(const uint16_t* in, size_t n, uint16_t mask, const uint8_t* table,
                   size_t tableSize, uint8_t* out);

} // namespace imgio
