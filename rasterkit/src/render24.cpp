#include "render24.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "dib_blocks.h"
#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "tonecompat/tonecompat.h"

namespace rasterkit {

namespace {

// Channel 0's map table padded to the type's index range, built through the
// intensity-mapping library when it is missing or of a size the type
// cannot have.
std::optional<std::vector<std::uint8_t>> ChannelZeroMap(MM_IMAGE_HANDLE image, int type) {
    MM_HANDLE table = MM_GetMap(image);
    if (table == 0 || !pixel::MapTableSizeFits(type, MM_GetHandleSize(table))) {
        MAP_InitialiseMap(image);
        table = MM_GetMap(image);
    }
    return display::PaddedStoreMap(table, type);
}

// Blue, green and red of a level in the low three bytes.
using PackedLut = std::array<std::uint32_t, 256>;

// Each row in turn: the display unit turns it into 8-bit levels through the
// map, and the LUT step widens them to blue, green, red.
void RenderGreyRows(const pixel::LockedPlane& plane, display::GreyRow grey,
                    const display::GreyMap& map, const PackedLut& lut, const Dib24Rows& dib) {
    const std::uint32_t width = std::uint32_t(dib.width);
    std::vector<std::uint8_t> levels(width);
    for (std::int32_t y = 0; y < dib.height; ++y) {
        grey(plane.bytes() + std::size_t(y) * plane.rowBytes(), width, map, levels.data());
        std::uint8_t* out = dib.topRow(y);
        for (std::uint32_t x = 0; x + 1 < width; ++x)
            std::memcpy(out + 3 * std::size_t(x), &lut[levels[x]], 4);
        const std::uint32_t last = lut[levels[width - 1]];
        std::memcpy(out + 3 * std::size_t(width - 1), &last, 3);
    }
}

} // namespace

HGLOBAL Create24Dib(MM_IMAGE_HANDLE image) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    const int type = MM_GetImageType(image);
    const std::uint32_t width = MM_GetWidth(image);
    const std::uint32_t height = MM_GetHeight(image);
    const HGLOBAL dib = NewDib24(width, height, true);
    if (dib == 0)
        return 0;
    const auto fail = [dib] {
        GlobalFree(dib);
        return HGLOBAL(0);
    };
    try {
        const pixel::LockedPlane plane(image, MM_VECTOR{});
        LockedBlock block(dib);
        const auto rows = ReadDib24(block);
        if (!rows)
            return fail();
        if (type == MM_24_BIT_COLOUR) {
            // Blue, green, red as the DIB holds them: the rows copied, the
            // first at the top.
            for (std::int32_t y = 0; y < rows->height; ++y)
                std::memcpy(rows->topRow(y), plane.bytes() + std::size_t(y) * plane.rowBytes(),
                            plane.rowBytes());
            return dib;
        }
        const display::GreyRow grey = display::GreyRowFor(type);
        if (!grey)
            return dib;
        const auto map = ChannelZeroMap(image, type);
        MM_LUT lut{};
        if (!map || MM_GetLUT(image, lut.Entry) == nullptr)
            return fail();
        PackedLut packed;
        for (std::size_t i = 0; i < 256; ++i) {
            const RGBQUAD& q = lut.Entry[i];
            packed[i] = std::uint32_t(q.rgbBlue) | std::uint32_t(q.rgbGreen) << 8 |
                        std::uint32_t(q.rgbRed) << 16;
        }
        RenderGreyRows(plane, grey, {map->data(), MM_GetMapMin(image), MM_GetMapMax(image)}, packed,
                       *rows);
        return dib;
    } catch (const std::exception&) {
        // A plane that cannot be read, or no memory for the rows' levels.
        return fail();
    }
}

} // namespace rasterkit
