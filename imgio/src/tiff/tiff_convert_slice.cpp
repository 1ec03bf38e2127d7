// ConvertSliceTo8Bit: a plane in display bytes for the writers that store
// what the display shows.
#include "tiff_convert_slice.h"

#include "display_row_bands.h"

#include "tiff_image_layout.h"

#include "display/grey_rows.h"
#include "display/padded_map.h"
#include "imgio/imgio.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "platform/global_memory.h"
#include "tonecompat/tonecompat.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace imgio {

// Turns one image plane into display bytes. ConvertSliceTo8Bit validates the image, allocates the
// output block and locks the plane; convertPlane then chooses by pixel type between a colour copy
// and a lookup of grey samples through the image's map table. runDisplayRowBands splits the work
// into row ranges, and each band writes only its own rows of the shared output, so the bands need
// no locking among themselves.
void mapU16Plane(const uint16_t* in, uint32_t width, uint32_t height, uint16_t mask,
                 const display::PaddedMap& padded, uint8_t* out, unsigned threads) {
    const display::GreyMap map{padded.data(), 0, 0, padded.shift(), padded.scale()};
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        // Widened before the multiplication, so that the sample offset in a very large plane does
        // not wrap at 32 bits.
        const size_t begin = size_t{first} * width;
        display::MapWordRow(in + begin, size_t{end - first} * width, mask, map, out + begin);
    });
}

// Differs from mapU16Plane in passing the map's minimum and maximum, which a float sample needs to
// be placed in the table.
void mapFloatPlane(const float* in, uint32_t width, uint32_t height, double min, double max,
                   const display::PaddedMap& padded, uint8_t* out, unsigned threads) {
    const display::GreyMap map{padded.data(), min, max, padded.shift(), padded.scale()};
    runDisplayRowBands(width, height, threads, [=](uint32_t first, uint32_t end) {
        const size_t begin = size_t{first} * width;
        display::MapFloatRow(in + begin, size_t{end - first} * width, map, out + begin);
    });
}

namespace {

// Grey samples of any width shrink to one byte, while colour keeps its pixel size: three bytes per
// pixel give 24 bits.
uint32_t outputBits(int32_t type) {
    return pixel::IsColourType(type) ? pixel::PixelBytes(type) * 8 : 8;
}

void convertColourPlane(int32_t type, const uint8_t* plane, uint32_t width, uint32_t height,
                        uint8_t* out) {
    const size_t step = outputBits(type) / 8;
    runDisplayRowBands(width, height, 0, [=](uint32_t first, uint32_t end) {
        // The bounds are in bytes: rows 2 to 4 (end excluded) of a plane 100 wide with 3-byte
        // pixels cover bytes 600 to 1199.
        for (size_t i = size_t{first} * width * step; i < size_t{end} * width * step; i += step) {
            // The first and third bytes change places; a fourth byte, where there is one, is
            // copied as it is.
            out[i] = plane[i + 2];
            out[i + 1] = plane[i + 1];
            out[i + 2] = plane[i];
            if (step == 4)
                out[i + 3] = plane[i + 3];
        }
    });
}

void convertPlane(MM_IMAGE_HANDLE image, int32_t type, const uint8_t* plane, uint32_t width,
                  uint32_t height, uint8_t* out) {
    if (pixel::IsColourType(type)) {
        convertColourPlane(type, plane, width, height, out);
        return;
    }
    // Other types leave the output untouched, so the caller gets the zeros the block was allocated
    // with.
    if (!pixel::kToolGreyTypes.contains(type))
        return;
    MM_HANDLE map = MM_GetMap(image);
    // An image without a map yet gets one here, since the lookup below cannot run without a table.
    if (!map)
        map = MAP_InitialiseMap(image);
    const size_t tableSize = map ? MM_GetHandleSize(map) : 0;
    const pixel::StoreLock table(map, 1);
    if (!table)
        return;
    // Drops the top four bits of a 12-bit sample's word: 0xF123 looks up entry 0x0123.
    const uint16_t mask = type == MM_12_BIT_GREY ? 0x0FFF : 0xFFFF;
    // Every sample indexes the padded table as it would the table clamped
    // to its last entry.
    const display::PaddedMap padded(table.as<const uint8_t>(), tableSize,
                                    pixel::MapIndexRange(type));
    // One row kernel for the plane, by its pixel: bytes, 12- or 16-bit words
    // (masked), or floats through the map's range.
    pixel::VisitPixelType(type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_same_v<P, uint8_t>) {
            // The bands capture only the table pointer, so padded must stay alive until all of
            // them have finished.
            runDisplayRowBands(width, height, 0,
                               [=, lut = padded.data()](uint32_t first, uint32_t end) {
                                   const size_t begin = size_t{first} * width;
                                   display::MapByteRow(plane + begin, size_t{end - first} * width,
                                                       lut, out + begin);
                               });
        } else if constexpr (std::is_same_v<P, uint16_t>) {
            mapU16Plane(reinterpret_cast<const uint16_t*>(plane), width, height, mask, padded, out,
                        0);
        } else if constexpr (std::is_same_v<P, float>) {
            mapFloatPlane(reinterpret_cast<const float*>(plane), width, height, MM_GetMapMin(image),
                          MM_GetMapMax(image), padded, out, 0);
        }
    });
}

} // namespace
} // namespace imgio

// On success the caller owns an unlocked global block holding the rows without padding between
// them. Exceptions are turned into 0 so that none crosses the C interface.
extern "C" IMGIO_API HGLOBAL ConvertSliceTo8Bit(MM_IMAGE_HANDLE image, MM_VECTOR* position) {
    try {
        if (!image || !position || !MM_IsValidImageHandle(image))
            return 0;
        const int32_t type = MM_GetImageType(image);
        const uint64_t pixels = uint64_t{MM_GetWidth(image)} * MM_GetHeight(image);
        const uint64_t bytes = pixels * imgio::outputBits(type) / 8;
        // An empty plane is refused, as is one past 2^31 - 1 bytes: 30000 x 30000 grey needs
        // 900,000,000 and passes, the same size in 3-byte colour needs 2,700,000,000 and does not.
        if (bytes == 0 || bytes > 0x7FFFFFFF)
            return 0;
        // GHND zeroes the block, so a plane that cannot be locked comes back as zeros and not as a
        // failure.
        const HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(bytes));
        auto* out = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
        if (!out) {
            if (block)
                GlobalFree(block);
            return 0;
        }
        const uint32_t leafBytes = imgio::leafBytesPerPixel(type);
        const MM_HANDLE leaf = leafBytes ? MM_GetData(image, *position) : 0;
        const pixel::StoreLock plane(leaf, pixels * leafBytes);
        if (plane)
            imgio::convertPlane(image, type, plane.as<const uint8_t>(), MM_GetWidth(image),
                                MM_GetHeight(image), out);
        GlobalUnlock(block);
        return block;
    } catch (...) {
        return 0;
    }
}
