// MakeSliceDIB: one plane of an image as a packed bitmap.
#include "dib_slice.h"

#include "display_row_bands.h"
#include "progress.h"
#include "tiff_image_layout.h"

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "platform/dib.h"
#include "platform/global_memory.h"
#include "platform/packed_dib.h"
#include "tonecompat/tonecompat.h"

#include <cstring>
#include <optional>
#include <utility>

namespace imgio {
namespace {

using DibLayout = platform::PackedDibLayout;

// The bitmap of a plane of the type on the platform's builder: 24 and 32
// bits for colour, else 8 bits with a 256-entry palette; any size up to the
// largest block a 32-bit signed size can name, a side of 0 included.
std::optional<DibLayout> dibLayout(int32_t type, uint32_t width, uint32_t height) {
    platform::PackedDibFormat format;
    format.bitCount =
        static_cast<WORD>(pixel::IsColourType(type) ? 8 * pixel::PixelBytes(type) : 8);
    format.tableEntries = format.bitCount == 8 ? 256 : 0;
    format.coloursUsed = format.tableEntries;
    format.smallestSide = 0;
    format.largestBlock = 0x7FFFFFFF;
    return platform::PackedDibLayoutFor(width, height, format);
}

void dibColourRows(int32_t type, const uint8_t* plane, uint32_t width, uint32_t height,
                   const DibLayout& layout, uint8_t* rows, unsigned threads) {
    const size_t step = layout.format.bitCount / 8;
    const size_t inRow = size_t{width} * step;
    const bool reversed = pixel::kReversedColourTypes.contains(type);
    const uint64_t rowBytes = layout.stride;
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
                   uint32_t height, const DibLayout& layout, uint8_t* rows, unsigned threads) {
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
    const size_t range = pixel::kByteGreyTypes.contains(type) ? 256 : size_t{mask} + 1;
    const display::PaddedMap padded(table.as<const uint8_t>(), tableSize, range);
    const display::GreyMap greyMap{padded.data(), min, max, padded.shift(), padded.scale()};
    const display::GreyRow grey = display::GreyRowFor(type);
    const size_t inRow = size_t{width} * leafBytesPerPixel(type);
    const uint64_t rowBytes = layout.stride;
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
                  uint32_t width, uint32_t height, const DibLayout& layout, unsigned threads) {
    const platform::GlobalLockGuard out(block);
    if (!out)
        return false;
    const MM_HANDLE leaf = MM_GetData(image, position);
    const uint64_t planeBytes = uint64_t{width} * height * leafBytesPerPixel(type);
    const pixel::StoreLock plane(leaf, planeBytes);
    if (!plane)
        return false;
    if (layout.format.bitCount == 8) {
        RGBQUAD lut[256] = {};
        MM_GetLUT(image, lut);
        std::memcpy(out.as<uint8_t>() + 40, lut, sizeof lut);
    }
    uint8_t* rows = out.as<uint8_t>() + layout.bitsOffset;
    if (pixel::IsColourType(type))
        dibColourRows(type, plane.as<const uint8_t>(), width, height, layout, rows, threads);
    else if (display::GreyRowFor(type))
        dibMappedRows(image, type, plane.as<const uint8_t>(), width, height, layout, rows, threads);
    return true;
}

HGLOBAL dibMakeSlice(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HGLOBAL earlier,
                     unsigned threads) {
    const int32_t type = MM_GetImageType(image);
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    const auto layout = dibLayout(type, width, height);
    // An earlier bitmap of the same shape is filled again whatever its
    // header's kind.
    HGLOBAL block = earlier;
    if (!layout || !platform::PackedDibMatches(earlier, *layout, platform::DibMatch::Shape)) {
        if (earlier)
            GlobalFree(earlier);
        block = layout ? platform::NewPackedDib(*layout) : 0;
        if (!block)
            return 0;
    }
    if (!dibFillBlock(image, position, block, type, width, height, *layout, threads)) {
        GlobalFree(block);
        return 0;
    }
    return block;
}

} // namespace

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
