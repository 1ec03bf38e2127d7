// Windows bitmap files in memory: the headers and palette of a file's bytes
// and the unpacking of its rows into an image plane, apart from the store
// so that every decision can be checked on bytes alone.
#pragma once

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imgio {

// Why a file's bytes are refused, in the order the reader meets them.
enum class DibRefusal {
    None,
    ShortFileHeader, // the 14-byte file header
    NotBitmap,       // a header size other than 40 or 12
    ShortInfoHeader,
    Compressed,     // run-length or bit fields
    BadGeometry,    // width or height 0 or negative width
    Corrupt,        // palette or pixel data beyond the file
    UnsupportedBits // neither 1, 4, 8, 24 nor 32 bits per pixel
};

struct DibLayout {
    DibRefusal refusal = DibRefusal::None;
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint16_t bits = 0;
    // Whether the pixel data is read: not for files without "BM".
    bool readPixels = true;
    // Palette entries taken from the file over the LUT's first entries.
    std::vector<RGBQUAD> palette;
    uint64_t pixelOffset = 0;
    uint64_t rowBytes = 0;

    bool grey() const { return bits <= 8; }
};

// The layout of a file's bytes. A file without "BM" is described but its
// pixels are not read (readPixels false), whatever its bit count; it must
// still hold the first row of the pixels it declares.
DibLayout dibParse(const uint8_t* file, size_t size);
// The same decisions from the first headBytes bytes of a file of `size`
// bytes (enough for the headers and palette: 14 + 40 + 1024); the pixel
// data are judged by the size alone.
DibLayout dibParseHead(const uint8_t* file, size_t headBytes, uint64_t size);
constexpr size_t kDibHeadBytes = 14 + 40 + 256 * 4;

// Fills a plane of the layout's width and height (8-bit grey: one byte per
// pixel, 24-bit colour: blue, green, red), top row first, from the file's
// bottom-up (or top-down) rows.
void dibUnpack(const DibLayout& layout, const uint8_t* file, uint8_t* plane);

} // namespace imgio
