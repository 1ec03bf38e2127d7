// Rows of 12-bit RGB packed most significant bit first, two pixels in nine
// bytes: the unpacking kernel of the 36-bit colour reader.
#pragma once

#include "tiff_engine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio {

// Bytes of a packed row of `width` pixels: trunc(4.5 x width + 0.55).
constexpr size_t packed36RowBytes(uint32_t width) {
    return (size_t{width} * 9 + 1) / 2;
}

// Splits one packed row into red, green and blue rows of 16-bit values;
// `row` holds packed36RowBytes(width) bytes.
void unpack36BitRow(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                    uint16_t* blue);

// The rows of the handle's current directory, strip after strip, into three
// planes of width x height 16-bit values; false when a strip cannot be
// read in full. Rows a strip does not hold stay as they were.
bool read36BitStrips(TifHandle& h, uint32_t width, uint32_t height, uint16_t* const planes[3],
                     std::vector<uint8_t>& buffer);

} // namespace imgio
