/*
 * Starts from an 8-bit format with a full colour table, which a type the visit does not know also
 * keeps, and changes it for colour pixels; the packed-DIB layout then judges the size.
 */
#include "display/dib_shape.h"

#include <type_traits>

#include "pixel/pixel_types.h"

namespace display {

std::optional<platform::PackedDibLayout> DisplayDibShape(int type, std::int64_t width,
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
            // A 32-bit DIB without masks is read with blue in the lowest byte, so pixels that hold
            // red there need the masks to say so.
            if constexpr (std::is_same_v<P, pixel::Rgba32>)
                format.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        }
    });
    return platform::PackedDibLayoutFor(width, height, format);
}

} // namespace display
