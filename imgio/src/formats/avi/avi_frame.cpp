// BuildAviFrame: one plane as an AVI frame, rows bottom-up and padded to 4
// bytes. Grey and float planes become 8-bit frames as the display maps them
// (the channel-0 map table, every index clamped to the table), colour planes
// keep their bytes in blue, green, red order.
#include "avi_state.h"

#include "display_row_bands.h"
#include "last_error.h"
#include "tiff_image_layout.h"

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "tonecompat/tonecompat.h"

#include <cstring>

namespace imgio {
namespace {

void aviCopyColour(const uint8_t* in, size_t n, size_t step, bool reversed, uint8_t* out) {
    if (!reversed) {
        std::memcpy(out, in, n * step);
        return;
    }
    for (size_t i = 0; i < n * step; i += step) {
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        if (step == 4)
            out[i + 3] = in[i + 3];
    }
}

} // namespace

// Colour frames keep the pixel's bytes; grey and float frames are one
// display byte per pixel, for the types the display has a grey kernel for.
int aviFrameBits(int32_t type) {
    if (pixel::IsColourType(type))
        return static_cast<int>(pixel::PixelBytes(type) * 8);
    return display::GreyRowFor(type) ? 8 : 0;
}

uint64_t aviFrameStride(uint32_t width, int bits) {
    return (uint64_t{width} * static_cast<uint64_t>(bits) / 8 + 3) / 4 * 4;
}

bool fillAviFrame(MM_IMAGE_HANDLE image, const MM_VECTOR& position, uint8_t* frame,
                  unsigned threads) {
    const int32_t type = MM_GetImageType(image);
    const int bits = aviFrameBits(type);
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    const uint64_t stride = aviFrameStride(width, bits);
    // The map table stays locked while the rows are written: the padded
    // table may be the table itself.
    MM_HANDLE map = 0;
    if (!pixel::IsColourType(type)) {
        map = MM_GetMap(image);
        if (!map)
            map = MAP_InitialiseMap(image);
    }
    const size_t mapSize = map ? MM_GetHandleSize(map) : 0;
    const pixel::StoreLock table(map, 1);
    const display::PaddedMap padded(table.as<const uint8_t>(), mapSize, pixel::MapIndexRange(type));
    if (!pixel::IsColourType(type) && !padded.data())
        return false;
    const uint32_t leafBytes = leafBytesPerPixel(type);
    const size_t inStride = size_t{width} * leafBytes;
    const pixel::StoreLock leaf(MM_GetData(image, position), inStride * height);
    if (!leaf)
        return false;
    const double min = MM_GetMapMin(image);
    const double max = MM_GetMapMax(image);
    const size_t used = size_t{width} * static_cast<size_t>(bits / 8);
    const display::GreyMap greyMap{padded.data(), min, max, padded.shift(), padded.scale()};
    const display::GreyRow grey = display::GreyRowFor(type);
    const auto* plane = leaf.as<const uint8_t>();
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        for (uint32_t y = first; y < end; ++y) {
            const uint8_t* in = plane + inStride * y;
            uint8_t* out = frame + stride * (height - 1 - y);
            std::memset(out + used, 0, static_cast<size_t>(stride) - used);
            if (grey)
                grey(in, width, greyMap, out);
            else
                aviCopyColour(in, width, static_cast<size_t>(bits / 8),
                              pixel::kReversedColourTypes.contains(type), out);
        }
    });
    return true;
}

HGLOBAL BuildAviFrame(MM_IMAGE_HANDLE image, const MM_VECTOR* position, unsigned threads) {
    if (!position || !MM_IsValidImageHandle(image))
        return 0;
    const int bits = aviFrameBits(MM_GetImageType(image));
    if (bits == 0) {
        recordError(Err::AviWriteUnsupported);
        return 0;
    }
    const uint64_t bytes = aviFrameStride(MM_GetWidth(image), bits) * MM_GetHeight(image);
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return 0;
    // Every byte is written (the row padding zeroed), so the block needs no
    // zero fill first.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
    auto* frame = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (!frame || !fillAviFrame(image, *position, frame, threads)) {
        if (frame)
            GlobalUnlock(block);
        if (block)
            GlobalFree(block);
        return 0;
    }
    GlobalUnlock(block);
    return block;
}

} // namespace imgio
