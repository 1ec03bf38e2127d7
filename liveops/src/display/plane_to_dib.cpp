// A plane into its display DIB. The 8-bit types keep their bytes and show
// through the colour table (the LUT entry of each byte's display level);
// 12- and 16-bit grey go through the display map, 12-bit values masked to
// their 12 bits; float values are spread over the map between the map
// minimum and maximum; the colour types are copied, reversed 24-bit colour
// turned into blue, green, red.
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#include "display/channel.h"
#include "display/dib_shape.h"
#include "display/padded_map.h"
#include "display/plane_rows.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "plane_dib.h"
#include "platform/packed_dib.h"
#include "tonecompat/tonecompat.h"

namespace liveops {

namespace {

enum class Rows { Copied, Mapped, Float };

// How the pixels of a type reach the DIB; nothing for a type not shown.
std::optional<Rows> RowsOf(int32_t type) {
    std::optional<Rows> rows;
    pixel::VisitPixelType(type, [&rows](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        if constexpr ((pixel::kByteGreyTypes | pixel::kColourTypes).contains(Tag::kType))
            rows = Rows::Copied;
        else if constexpr (pixel::kWordGreyTypes.contains(Tag::kType))
            rows = Rows::Mapped;
        else if constexpr (std::is_same_v<P, float>)
            rows = Rows::Float;
    });
    return rows;
}

// The DIB of a plane: the display shape of the type with the width rounded
// up to 4 pixels below 32 bits and no image size.
std::optional<platform::PackedDibLayout> PlaneDibLayout(int32_t type, int64_t width,
                                                        int64_t height) {
    const auto shape = display::DisplayDibShape(type, width, height);
    if (!shape)
        return std::nullopt;
    platform::PackedDibFormat format = shape->format;
    format.sizeImage = false;
    const int64_t headerWidth = format.bitCount == 32 ? width : (width + 3) / 4 * 4;
    return platform::PackedDibLayoutFor(headerWidth, height, format);
}

// The header and masks as they start the block: rows top-down, no
// important colours named.
std::array<std::byte, 52> HeaderOf(const platform::PackedDibLayout& layout) {
    std::array<std::byte, 52> header{};
    platform::WritePackedDibHeader(header.data(), layout);
    const int32_t topDown = -int32_t(layout.height);
    std::memcpy(header.data() + offsetof(BITMAPINFOHEADER, biHeight), &topDown, 4);
    const uint32_t important = 0; // every colour of the table
    std::memcpy(header.data() + offsetof(BITMAPINFOHEADER, biClrImportant), &important, 4);
    return header;
}

// The previous block when it can be locked, is of the layout's size and
// starts with the header; else a new zero-filled block (previous freed).
HGLOBAL BlockFor(HGLOBAL previous, const platform::PackedDibLayout& layout,
                 const std::array<std::byte, 52>& header) {
    if (previous != 0) {
        const platform::GlobalLockGuard old(previous);
        if (old && old.size() == layout.total &&
            std::memcmp(old.bytes(), header.data(), sizeof(BITMAPINFOHEADER)) == 0)
            return previous;
    }
    if (previous != 0)
        GlobalFree(previous);
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::size_t(layout.total));
}

// The colour table: the LUT of channel 0, through the 8-bit display map
// when there is one; the fourth byte of each entry left as it is.
void FillTable(MM_IMAGE_HANDLE image, const std::vector<std::uint8_t>* map, RGBQUAD* table) {
    RGBQUAD lut[256] = {};
    MM_GetLUT(image, lut);
    for (std::size_t i = 0; i < 256; ++i) {
        const RGBQUAD& from = lut[map ? (*map)[i] : i];
        table[i].rgbBlue = from.rgbBlue;
        table[i].rgbGreen = from.rgbGreen;
        table[i].rgbRed = from.rgbRed;
    }
}

// Float pixels through the display map by the range rule
// (pixel::kRangeFloatRule): map[0] at or below the map minimum (and for
// NaN), map[65535] at or above the maximum, scaled over the range between.
void FloatRows(const float* plane, uint32_t width, uint32_t height, const display::Channel& channel,
               std::byte* bits, std::size_t stride) {
    for (uint32_t y = 0; y < height; ++y)
        channel.Levels(plane + std::size_t(y) * width, width,
                       reinterpret_cast<std::uint8_t*>(bits + std::size_t(y) * stride));
}

} // namespace

HGLOBAL ImagePlaneToDib(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* pixels,
                        HGLOBAL previous) {
    const int32_t type = MM_GetImageType(image);
    const uint32_t width = MM_GetWidth(image);
    const uint32_t height = MM_GetHeight(image);
    pixel::StoreLock leaf;
    if (!pixels) {
        MM_VECTOR at = position;
        const std::size_t bytes = std::size_t(width) * height * pixel::PixelBytes(type);
        leaf = pixel::StoreLock(MM_GetData(image, at), bytes);
        pixels = leaf.bytes();
    }
    const std::optional<Rows> rows = RowsOf(type);
    const auto layout = rows ? PlaneDibLayout(type, width, height) : std::nullopt;
    if (!pixels || !layout) {
        if (previous != 0)
            GlobalFree(previous);
        return 0;
    }

    std::optional<std::vector<std::uint8_t>> map;
    const bool grey = layout->format.tableEntries != 0;
    if (grey) {
        MM_HANDLE stored = MM_GetMap(image);
        if (stored == 0)
            stored = MAP_InitialiseMap(image);
        map = display::PaddedStoreMap(stored, type);
    }

    const std::array<std::byte, 52> header = HeaderOf(*layout);
    const HGLOBAL block = BlockFor(previous, *layout, header);
    if (block == 0)
        return 0;
    platform::GlobalLockGuard dib(block);
    if (!dib || (*rows != Rows::Copied && !map)) {
        dib.unlock();
        GlobalFree(block);
        return 0;
    }
    const std::size_t masks = layout->format.masks ? sizeof(DWORD) * 3 : 0;
    std::memcpy(dib.bytes(), header.data(), sizeof(BITMAPINFOHEADER) + masks);
    if (grey)
        FillTable(image, *rows == Rows::Copied && map ? &*map : nullptr,
                  reinterpret_cast<RGBQUAD*>(dib.bytes() + sizeof(BITMAPINFOHEADER)));

    std::byte* bits = dib.bytes() + layout->bitsOffset;
    if (*rows == Rows::Float) {
        const display::Channel channel(type, std::move(*map), nullptr, true, pixel::kRangeFloatRule,
                                       MM_GetMapMin(image), MM_GetMapMax(image));
        FloatRows(static_cast<const float*>(pixels), width, height, channel, bits,
                  std::size_t(layout->stride));
    } else {
        display::PlaneRowsJob job;
        job.type = type;
        job.width = width;
        job.height = height;
        job.plane = static_cast<const std::byte*>(pixels);
        job.bits = bits;
        job.stride = std::size_t(layout->stride);
        job.map = map ? map->data() : nullptr;
        job.colour = display::ColourRule::Copied;
        job.topDown = true;
        // Copied rows go at memcpy's pace on one thread; the mapped rows'
        // table lookups are worth the row-band threads on large planes.
        display::ConvertPlaneRows(job, *rows == Rows::Copied ? 1 : 0);
    }
    return block;
}

} // namespace liveops
