/*
 * Converts colour pixels with one kernel per pixel struct, whose field offsets say where each part
 * is read, while the type alone decides the order written.
 */
#include "display/colour_rows.h"

#include <cstddef>
#include <type_traits>

#include "pixel/pixel_types.h"

namespace display {

namespace {

template <class P>
void MapColourRow(const std::uint8_t* __restrict in, std::size_t n,
                  const std::uint8_t* __restrict map, std::uint8_t* __restrict out) {
    // Only the order of writing depends on this. Every other colour type, whatever its own byte
    // order, is written blue, green, red.
    constexpr bool kRedFirst = std::is_same_v<P, pixel::Rgba32>;
    // The map needs all 768 entries, as no index is checked: a blue of 10 reads entry 522.
    const std::uint8_t* __restrict red = map;
    const std::uint8_t* __restrict green = map + 256;
    const std::uint8_t* __restrict blue = map + 512;
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* p = in + x * sizeof(P);
        std::uint8_t* d = out + x * sizeof(P);
        const std::uint8_t r = red[p[offsetof(P, red)]], g = green[p[offsetof(P, green)]],
                           b = blue[p[offsetof(P, blue)]];
        d[0] = kRedFirst ? r : b;
        d[1] = g;
        d[2] = kRedFirst ? b : r;
    }
}

} // namespace

ColourRow ColourRowFor(int type) {
    ColourRow row = nullptr;
    pixel::VisitPixelType(type, [&row](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (pixel::kIsColour<P>)
            row = MapColourRow<P>;
    });
    // Still null for a grey, float or unknown type, so the caller has to test it before the call.
    return row;
}

} // namespace display
