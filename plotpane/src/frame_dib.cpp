#include "frame_dib.h"

#include <cstring>
#include <type_traits>

#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "tonecompat/tonecompat.h"

namespace plotpane {

std::optional<platform::PackedDibLayout> FrameDibShape(int type, std::int64_t width,
                                                       std::int64_t height) {
    platform::PackedDibFormat format;
    format.largestSide = 65535;
    format.bitCount = 8;
    format.tableEntries = 256;
    format.coloursUsed = 256;
    pixel::VisitPixelType(type, [&format](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kIsColour<P>) {
            format.bitCount = WORD(8 * sizeof(P));
            format.tableEntries = 0;
            format.coloursUsed = 0;
            if constexpr (std::is_same_v<P, pixel::Rgba32>)
                format.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        }
    });
    return platform::PackedDibLayoutFor(width, height, format);
}

std::optional<FrameMaps> LoadFrameMaps(MM_IMAGE_HANDLE image, int type) {
    FrameMaps maps;
    maps.min = MM_GetMapMin(image);
    maps.max = MM_GetMapMax(image);
    MM_GetLUT(image, maps.lut);
    MM_HANDLE table = MM_GetMap(image);
    if (table == 0)
        table = MAP_InitialiseMap(image);
    auto padded = display::PaddedStoreMap(table, type);
    if (!padded)
        return std::nullopt;
    maps.map = std::move(*padded);
    return maps;
}

void WriteColourTable(RGBQUAD* table, int type, const FrameMaps& maps) {
    const bool raw = type == MM_8_BIT_BINARY || type == MM_8_BIT_GREY;
    for (int i = 0; i < 256; ++i)
        table[i] = raw ? maps.lut[maps.map[std::size_t(i)]] : maps.lut[i];
}

platform::GlobalLockGuard ReuseOrMakeDib(HGLOBAL dib, const platform::PackedDibLayout& layout) {
    if (dib != 0) {
        if (platform::PackedDibMatches(dib, layout))
            return platform::GlobalLockGuard(dib, layout.total);
        GlobalFree(dib);
    }
    const HGLOBAL made = platform::NewPackedDib(layout);
    platform::GlobalLockGuard block(made, layout.total);
    if (!block && made != 0)
        GlobalFree(made);
    return block;
}

HGLOBAL ConvertFrame(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, ColourRule colour) {
    const auto fail = [dib] {
        if (dib != 0)
            GlobalFree(dib);
        return HGLOBAL(0);
    };
    if (image == 0 || bits == nullptr)
        return fail();
    const int type = MM_GetImageType(image);
    if (!HasFrameKernel(type))
        return fail();
    const auto layout = FrameDibShape(type, MM_GetWidth(image), MM_GetHeight(image));
    if (!layout)
        return fail();
    // Copied colour takes no map.
    std::optional<FrameMaps> maps;
    if (!(pixel::IsColourType(type) && colour == ColourRule::Copied)) {
        maps = LoadFrameMaps(image, type);
        if (!maps)
            return fail();
    }
    platform::GlobalLockGuard block = ReuseOrMakeDib(dib, *layout);
    if (!block)
        return 0;
    if (layout->format.tableEntries == 256)
        WriteColourTable(reinterpret_cast<RGBQUAD*>(block.bytes() + sizeof(BITMAPINFOHEADER)), type,
                         *maps);
    FrameJob job;
    job.type = type;
    job.width = layout->width;
    job.height = layout->height;
    job.plane = static_cast<const std::byte*>(bits);
    job.bits = block.bytes() + layout->bitsOffset;
    job.stride = std::size_t(layout->stride);
    job.map = maps ? maps->map.data() : nullptr;
    job.mapMin = maps ? maps->min : 0;
    job.mapMax = maps ? maps->max : 0;
    job.colour = colour;
    ConvertFrameRows(job);
    const HGLOBAL made = block.handle();
    block.unlock();
    return made;
}

} // namespace plotpane
