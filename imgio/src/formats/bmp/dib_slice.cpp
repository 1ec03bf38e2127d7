// MakeSliceDIB: one plane of an image as a packed bitmap.
#include "dib_slice.h"

#include "display_row_bands.h"
#include "progress.h"
#include "tiff_image_layout.h"

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "pixel/plane_view.h"
#include "platform/dib.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <cstring>
#include <utility>

namespace imgio {
namespace {

// Whether an earlier bitmap has the header a new one would get.
bool dibReusable(HGLOBAL earlier, uint32_t width, uint32_t height, const DibPackedSize& size) {
    if (!earlier || GlobalSize(earlier) < size.total())
        return false;
    const platform::GlobalLockGuard block(earlier);
    if (!block)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, block.as<uint8_t>(), sizeof h);
    return h.biWidth == static_cast<LONG>(width) && h.biHeight == static_cast<LONG>(height) &&
           h.biClrUsed == size.colours && h.biBitCount == size.bits;
}

HGLOBAL dibNewBlock(uint32_t width, uint32_t height, const DibPackedSize& size) {
    if (size.total() > 0x7FFFFFFF)
        return 0;
    const HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(size.total()));
    if (!block)
        return 0;
    const platform::GlobalLockGuard locked(block);
    if (!locked) {
        GlobalFree(block);
        return 0;
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(size.bits);
    h.biSizeImage = static_cast<DWORD>(size.pixelBytes);
    h.biClrUsed = size.colours;
    h.biClrImportant = size.colours;
    std::memcpy(locked.as<uint8_t>(), &h, sizeof h);
    return block;
}

bool dibColourType(int32_t type) {
    return type == MM_24_BIT_COLOUR || type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_COLOUR ||
           type == MM_32_BIT_REVCOLOUR;
}

bool dibMappedType(int32_t type) {
    return type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY || type == MM_12_BIT_GREY ||
           type == MM_16_BIT_GREY || type == MM_32_BIT_FLOAT;
}

void dibColourRows(int32_t type, const uint8_t* plane, uint32_t width, uint32_t height,
                   const DibPackedSize& size, uint8_t* rows, unsigned threads) {
    const size_t step = size.bits / 8;
    const size_t inRow = size_t{width} * step;
    const bool reversed = type == MM_24_BIT_REVCOLOUR || type == MM_32_BIT_REVCOLOUR;
    const uint64_t rowBytes = size.rowBytes;
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        for (uint32_t r = first; r < end; ++r) {
            const uint8_t* in = plane + inRow * r;
            uint8_t* out = rows + rowBytes * (height - 1 - r);
            std::memcpy(out, in, inRow);
            if (reversed)
                for (size_t i = 0; i < inRow; i += step)
                    std::swap(out[i], out[i + 2]);
        }
    });
}

// Grey rows through the display map; left as they are when the image has
// no map and none can be made.
void dibMappedRows(MM_IMAGE_HANDLE image, int32_t type, const uint8_t* plane, uint32_t width,
                   uint32_t height, const DibPackedSize& size, uint8_t* rows, unsigned threads) {
    MM_HANDLE map = MM_GetMap(image);
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t tableSize = map ? MM_GetHandleSize(map) : 0;
    const pixel::StoreLock table(map, 1);
    if (!table)
        return;
    const double min = MM_GetMapMin(image);
    const double max = MM_GetMapMax(image);
    const uint16_t mask = type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF;
    const size_t range = type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY ? 256 : size_t{mask} + 1;
    const display::PaddedMap padded(table.as<const uint8_t>(), tableSize, range);
    const display::GreyMap greyMap{padded.data(), min, max};
    const display::GreyRow grey = display::GreyRowFor(type);
    const size_t inRow = size_t{width} * leafBytesPerPixel(type);
    const uint64_t rowBytes = size.rowBytes;
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        for (uint32_t r = first; r < end; ++r) {
            const uint8_t* in = plane + inRow * r;
            uint8_t* out = rows + rowBytes * (height - 1 - r);
            grey(in, width, greyMap, out);
        }
    });
}

// Writes the palette and rows of a plane into a bitmap block; false when
// the plane's leaf cannot be locked.
bool dibFillBlock(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HGLOBAL block, int32_t type,
                  uint32_t width, uint32_t height, const DibPackedSize& size, unsigned threads) {
    const platform::GlobalLockGuard out(block);
    if (!out)
        return false;
    const MM_HANDLE leaf = MM_GetData(image, position);
    const uint64_t planeBytes = uint64_t{width} * height * leafBytesPerPixel(type);
    const pixel::StoreLock plane(leaf, planeBytes);
    if (!plane)
        return false;
    if (size.bits == 8) {
        RGBQUAD lut[256] = {};
        MM_GetLUT(image, lut);
        std::memcpy(out.as<uint8_t>() + 40, lut, sizeof lut);
    }
    uint8_t* rows = out.as<uint8_t>() + 40 + 4 * size_t{size.colours};
    if (dibColourType(type))
        dibColourRows(type, plane.as<const uint8_t>(), width, height, size, rows, threads);
    else if (dibMappedType(type))
        dibMappedRows(image, type, plane.as<const uint8_t>(), width, height, size, rows, threads);
    return true;
}

HGLOBAL dibMakeSlice(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HGLOBAL earlier,
                     unsigned threads) {
    const int32_t type = MM_GetImageType(image);
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    const DibPackedSize size = dibPackedSize(type, width, height);
    HGLOBAL block = earlier;
    if (!dibReusable(earlier, width, height, size)) {
        if (earlier)
            GlobalFree(earlier);
        block = dibNewBlock(width, height, size);
        if (!block)
            return 0;
    }
    if (!dibFillBlock(image, position, block, type, width, height, size, threads)) {
        GlobalFree(block);
        return 0;
    }
    return block;
}

} // namespace

DibPackedSize dibPackedSize(int32_t type, uint32_t width, uint32_t height) {
    DibPackedSize s;
    s.bits = type == MM_24_BIT_COLOUR || type == MM_24_BIT_REVCOLOUR   ? 24
             : type == MM_32_BIT_COLOUR || type == MM_32_BIT_REVCOLOUR ? 32
                                                                       : 8;
    s.colours = s.bits == 8 ? 256 : 0;
    s.rowBytes = (uint64_t{width} * s.bits / 8 + 3) / 4 * 4;
    s.pixelBytes = s.rowBytes * height;
    return s;
}

HGLOBAL MakeSliceDIB(MM_IMAGE_HANDLE image, MM_VECTOR position, HGLOBAL earlier, unsigned threads) {
    if (!image || (!MM_IsValidImageHandle(image) && !MM_IsValidGrabHandle(image))) {
        if (earlier)
            GlobalFree(earlier);
        return 0;
    }
    const BusyScope busy;
    try {
        return dibMakeSlice(image, position, earlier, threads);
    } catch (...) {
        return 0;
    }
}

} // namespace imgio
