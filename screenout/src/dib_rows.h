// The pixel loops of the plane-to-DIB conversion: one row kernel per pixel
// type, chosen once per plane (grey types through the display unit, the
// colour types into the DIB's channel order here). Source row r goes to DIB
// row height - 1 - r. A plane of a million pixels or more may be split by
// rows over a few threads; the bytes are the same whatever the split.
#pragma once

#include <cstddef>
#include <cstdint>

namespace screenout {

struct PlaneJob {
    int type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::byte* plane = nullptr;  // rows of width pixels, no padding
    std::byte* bits = nullptr;         // the DIB's pixel rows
    std::size_t stride = 0;            // bytes per DIB row
    const std::uint8_t* map = nullptr; // padded to the type's index range
    double mapMin = 0;
    double mapMax = 0;
};

// Whether the type's pixels are written at all (some types keep the rows
// of the block as they are).
bool HasRowKernel(int type);

// Converts the plane's rows with `threads` threads; 0 chooses by size.
void ConvertPlane(const PlaneJob& job, unsigned threads = 0);

} // namespace screenout
