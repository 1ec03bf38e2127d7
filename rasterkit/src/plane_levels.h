// The values measured in a plane, by pixel type: the byte (8-bit types),
// the 16-bit value AND 0x0FFF (12-bit), the 16-bit value (16-bit), red,
// green and blue (24-bit colour, bytes 2, 1, 0), and for float the display
// map's index (pixel::FloatMapIndex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagestore/images.h"
#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"

namespace rasterkit {

struct ByteLevels {
    static constexpr int kChannels = 1;
    std::uint32_t operator()(const std::byte* row, std::size_t x, int) const {
        return std::uint8_t(row[x]);
    }
};

template <unsigned Mask> struct WordLevels {
    static constexpr int kChannels = 1;
    std::uint32_t operator()(const std::byte* row, std::size_t x, int) const {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return v & Mask;
    }
};

struct FloatLevels {
    static constexpr int kChannels = 1;
    double low = 0, high = 0;
    FloatLevels(double minimum, double maximum) : low(minimum), high(maximum) {}
    std::uint32_t operator()(const std::byte* row, std::size_t x, int) const {
        float f;
        std::memcpy(&f, row + 4 * x, 4);
        return pixel::FloatMapIndex(f, low, high);
    }
};

// Channel 0 red, 1 green, 2 blue.
struct ColourLevels {
    static constexpr int kChannels = 3;
    std::uint32_t operator()(const std::byte* row, std::size_t x, int channel) const {
        return std::uint8_t(row[3 * x + std::size_t(2 - channel)]);
    }
};

// Calls f with the level reader of the plane's type; false (f not called)
// for the types that are not measured.
template <class F> bool WithLevels(const pixel::LockedPlane& plane, MM_IMAGE_HANDLE image, F&& f) {
    bool measured = false;
    pixel::VisitPixelType(plane.type(), [&](auto tag) {
        using Tag = decltype(tag);
        using P = typename Tag::Pixel;
        measured = true;
        if constexpr (pixel::kByteGreyTypes.contains(Tag::kType))
            f(ByteLevels{});
        else if constexpr (pixel::kWordGreyTypes.contains(Tag::kType))
            f(WordLevels<P(Tag::kMaximum)>{});
        else if constexpr (Tag::kType == MM_24_BIT_COLOUR)
            f(ColourLevels{});
        else if constexpr (Tag::kType == MM_32_BIT_FLOAT)
            f(FloatLevels(MM_GetMapMin(image), MM_GetMapMax(image)));
        else
            measured = false;
    });
    return measured;
}

} // namespace rasterkit
