// Targa files in memory: the 18-byte header and the decoding of plain and
// run-length pixels (grey, true colour and colour-mapped) into a 24-bit
// colour plane, apart from the store.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imgio {

struct TgaLayout {
    bool valid = false;
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0; // as the header gives it
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    // The image's width: the header's rounded up to an even number.
    uint32_t imageWidth() const { return (uint32_t{width} + 1) & ~1u; }
};

// The header of a file's bytes; valid false for a file shorter than 26
// bytes, an image type other than 1-3 and 9-11, a pixel or colour-map entry
// depth other than 8, 15, 16, 24 or 32, a colour map beyond the file, or an
// image larger than the file can hold (plain data: its first row beyond the
// file; run-length data: more than the packets' largest ratio).
TgaLayout tgaParse(const uint8_t* file, size_t size);

// Decodes into a zeroed plane of imageWidth() x height pixels of blue,
// green, red, top row first. Pixel data that ends early leaves the rest of
// the plane zero.
void tgaDecode(const TgaLayout& layout, const uint8_t* file, size_t size, uint8_t* plane);

} // namespace imgio
