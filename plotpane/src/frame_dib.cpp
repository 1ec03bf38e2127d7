/*
 * Turns one raw frame into a packed DIB. FillFrameDib checks the image, works out the layout,
 * loads the map and LUT where they are needed, gets a block and lets the caller's fill write the
 * rows; ConvertFrame supplies the plain row conversion. The DIB handed in is either returned or
 * freed, so a caller must go on with the returned handle alone.
 */
#include "frame_dib.h"

#include <cstring>

#include "display/dib_shape.h"
#include "display/padded_map.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "tonecompat/tonecompat.h"

namespace plotpane {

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
    // Raw pixels need the map inside the table: if map[7] is 200, entry 7 is lut[200]. For the
    // other types entry 7 is simply lut[7].
    const bool raw = pixel::kByteGreyTypes.contains(type);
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
    // The caller would get only an empty guard and lose the handle, so a block that cannot be
    // locked is freed here.
    if (!block && made != 0)
        GlobalFree(made);
    return block;
}

HGLOBAL FillFrameDib(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, ColourRule colour,
                     std::uint32_t side, const FillRows& fill) {
    // For failures before ReuseOrMakeDib only. After that call the old DIB is reused or already
    // freed, so the later failure returns a plain 0; freeing again would hit a dead handle.
    const auto fail = [dib] {
        if (dib != 0)
            GlobalFree(dib);
        return HGLOBAL(0);
    };
    if (image == 0 || bits == nullptr)
        return fail();
    const int type = MM_GetImageType(image);
    if (!display::HasPlaneRowKernel(type))
        return fail();
    const std::uint32_t width = MM_GetWidth(image), height = MM_GetHeight(image);
    const auto layout = display::DisplayDibShape(type, side ? side : width, side ? side : height);
    if (!layout)
        return fail();
    std::optional<FrameMaps> maps;
    // Grey types need the map even under the Copied rule, as their colour table is made from it.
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
    // The job points into maps and the locked block, so fill must not keep it beyond the call.
    display::PlaneRowsJob job;
    job.type = type;
    job.width = width;
    job.height = height;
    job.plane = static_cast<const std::byte*>(bits);
    job.bits = block.bytes() + layout->bitsOffset;
    job.stride = std::size_t(layout->stride);
    job.map = maps ? maps->map.data() : nullptr;
    job.mapMin = maps ? maps->min : 0;
    job.mapMax = maps ? maps->max : 0;
    job.colour = colour;
    fill(job);
    const HGLOBAL made = block.handle();
    block.unlock();
    return made;
}

HGLOBAL ConvertFrame(MM_IMAGE_HANDLE image, const void* bits, HGLOBAL dib, ColourRule colour) {
    return FillFrameDib(image, bits, dib, colour, 0,
                        [](const display::PlaneRowsJob& job) { display::ConvertPlaneRows(job); });
}

} // namespace plotpane
