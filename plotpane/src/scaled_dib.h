// The overlay view's scaled bitmap: a packed 24-bit DIB (40-byte header,
// BI_RGB, bottom row first, rows padded to 4 bytes) and the sampling of a
// composed image into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Where each pixel of a width x height DIB reads the image: the `source`
// rectangle scaled (scale > 0 magnifies by that factor, < 0 reduces by its
// absolute value, 0 shows the source's top-left pixel everywhere) and
// centred. Per DIB column the image column and per DIB row (row 0 the
// bottom one) the image row; -1 where the point lies off the image.
struct ScaledSampling {
    std::vector<std::int32_t> columns;
    std::vector<std::int32_t> rows;
};
ScaledSampling PlanScaledSampling(int width, int height, const RECT& source, int scale,
                                  int imageWidth, int imageHeight);

// Fills the DIB's pixels (`bits` its first row, the bottom one) as the plan
// says; points off the image are white, as an invalid colour reads.
void SampleScaled(std::uint8_t* bits, const ScaledSampling& plan, const SampledImage& image);

// One row of the composition: the overlay pixel where it is not black (the
// colour key), else the plane's. `out` may be `plane`.
void KeyRow(std::uint32_t* out, const std::uint32_t* plane, const std::uint32_t* overlay,
            std::size_t width);

} // namespace plotpane
