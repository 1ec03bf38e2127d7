// The overlay view's scaled bitmap: a packed 24-bit DIB (40-byte header,
// BI_RGB, bottom row first, rows padded to 4 bytes) and the sampling of a
// composed image into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dib.h"
#include "platform/global_memory.h"

namespace plotpane {

// The bytes of one padded row of a 24-bit DIB of the width.
std::uint64_t ScaledDibStride(std::uint64_t width);

// The zeroed DIB with its header filled, in movable global memory; 0 for a
// width or height below 1, a size the header cannot state, or a block that
// cannot be had.
HGLOBAL MakeScaledDib(long long width, long long height);

// The pixels of a 0x00RRGGBB image, rows `pitch` bytes apart.
struct SampledImage {
    const std::uint32_t* pixels = nullptr;
    std::size_t pitch = 0;
    int width = 0;
    int height = 0;
};

// Fills the DIB's width x height pixels (`bits` its first row, the bottom
// one) from the `source` rectangle of the image: scale > 0 magnifies by that
// factor, < 0 reduces by its absolute value, 0 shows the source's top-left
// pixel everywhere. The scaled source is centred; points off the image are
// white, as an invalid colour reads.
void SampleScaled(std::uint8_t* bits, int width, int height, const RECT& source, int scale,
                  const SampledImage& image);

} // namespace plotpane
