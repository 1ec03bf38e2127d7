/*
 * Builds a wedge bitmap that shows a LUT, and replaces the colours of an existing 8-bit DIB. Both
 * rely on the same packed layout, a header followed by 256 colour entries and then the pixels, and
 * on ToColourTable for the entries. The blocks returned belong to the caller.
 */
#include <cstring>

#include "dib_blocks.h"
#include "lut_tables.h"

namespace rasterkit {

HGLOBAL MakeWedge(int orientation, const LUT_INT16_RGB& lut) {
    const bool vertical = orientation == 1;
    const HGLOBAL dib = NewDib8(vertical ? 1 : 256, vertical ? 256 : 1, 0);
    if (dib == 0)
        return 0;
    LockedBlock block(dib);
    auto* table = reinterpret_cast<RGBQUAD*>(block.data() + sizeof(BITMAPINFOHEADER));
    ToColourTable(lut, table);
    std::uint8_t* bits = block.data() + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    // The vertical wedge's rows are 4 bytes each, the bottom one first.
    const std::size_t step = vertical ? platform::PackedDibStride(1, 8) : 1;
    // Pixel i holds index i. The vertical wedge steps 4 bytes a row, so index 255 lands at byte
    // 1020 and index 0 is the bottom pixel.
    for (std::size_t i = 0; i < 256; ++i)
        bits[i * step] = std::uint8_t(i);
    return dib;
}

std::uint32_t UpdateDibLut(HGLOBAL dib, const LUT_INT16_RGB& lut) {
    if (dib == 0)
        return 0;
    RGBQUAD table[256];
    ToColourTable(lut, table);
    {
        LockedBlock block(dib);
        constexpr std::size_t kHeaderAndTable = sizeof(BITMAPINFOHEADER) + sizeof table;
        if (!block || block.size() < kHeaderAndTable)
            return RASTERKIT_DIB_NOT_LOCKED;
        BITMAPINFOHEADER header;
        std::memcpy(&header, block.data(), sizeof header);
        if (header.biSize != sizeof header || header.biBitCount != 8)
            return RASTERKIT_DIB_NOT_LOCKED;
        // The DIB is changed before the copy is allocated, so RASTERKIT_COPY_NOT_LOCKED still
        // leaves the new colours in it.
        std::memcpy(block.data() + sizeof header, table, sizeof table);
    }
    const HGLOBAL copy = GlobalAlloc(GHND, sizeof table);
    LockedBlock out(copy);
    if (!out) {
        if (copy)
            GlobalFree(copy);
        return RASTERKIT_COPY_NOT_LOCKED;
    }
    std::memcpy(out.data(), table, sizeof table);
    return copy;
}

} // namespace rasterkit
