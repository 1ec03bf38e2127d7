// Device-independent bitmaps as files, the clipboard and drawing calls pass
// them: the exact byte layouts of the headers, colour table entries,
// rectangles and logical palettes, and a checked reading of a packed DIB
// (header, colour table, bit masks, pixel rows in one block). Qt-free.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/dib_types.h"
#include "platform/wintypes.h"

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_PALETTE = 9;
inline constexpr WORD kBitmapFileType = 0x4D42; // "BM"

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}

static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);

namespace TARVINE_PLATFORM_EXPORT platform {

// Where the parts of a packed DIB lie, every one checked to lie within the
// block. Sizes are 64-bit so that no header can make them wrap.
struct DibLayout {
    std::uint32_t headerSize = 0; // 12 for a core header
    bool core = false;
    std::int32_t width = 0;
    std::int32_t height = 0; // rows, positive
    bool topDown = false;    // rows stored from the top (negative biHeight)
    int bitCount = 0;        // 1, 4, 8, 16, 24 or 32
    DWORD compression = BI_RGB;
    std::uint32_t colours = 0;     // entries of the colour table
    std::uint32_t colourBytes = 0; // 3 per entry for a core header, else 4
    std::uint32_t masks[3] = {0, 0, 0};
    std::uint64_t masksOffset = 0; // 0 when the masks lie inside the header
    std::uint64_t stride = 0;      // bytes per row, a multiple of 4
    std::uint64_t bitsOffset = 0;  // start of the pixel rows in the block
    std::uint64_t imageBytes = 0;  // stride x height
};

// The colour table entries of a header, as the system counts them: for a
// core header 2^bits up to 8 bits; else biClrUsed when not 0, else 2^bits up
// to 8 bits, 0 above. Reads only the header's first bytes.
std::uint32_t DibColourCount(const BITMAPINFOHEADER& header);

// The layout of the packed DIB in `block` of `size` bytes, or nothing when
// the header is not one we draw (size 12, 40, 52, 56, 108 or 124; width and
// height 1 to 65535 x 65535 after the sign; bit count 1, 4, 8, 16, 24, 32;
// compression BI_RGB, or BI_BITFIELDS at 16 and 32 bits) or when its colour
// table, masks or rows pass the end of the block. With rowsInBlock false the
// rows are elsewhere and only header, table and masks must fit.
std::optional<DibLayout> ReadDibLayout(const void* block, std::size_t size,
                                       bool rowsInBlock = true);

} // namespace platform
