// The values measured in a plane, by pixel type: the byte (8-bit types),
// the 16-bit value AND 0x0FFF (12-bit), the 16-bit value (16-bit), red,
// green and blue (24-bit colour, bytes 2, 1, 0), and for float the display
// level: 0 below the map minimum, 65535 above the maximum, else (value -
// minimum) x 65280 / range truncated (range 1.0 when minimum equals
// maximum).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imagestore/images.h"
#include "pixel/plane_view.h"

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
    double low = 0, high = 0, range = 1;
    FloatLevels(double minimum, double maximum)
        : low(minimum), high(maximum), range(maximum == minimum ? 1.0 : maximum - minimum) {}
    std::uint32_t operator()(const std::byte* row, std::size_t x, int) const {
        float f;
        std::memcpy(&f, row + 4 * x, 4);
        const double v = f;
        if (!(v >= low))
            return 0;
        if (v > high)
            return 65535;
        const double t = (v - low) * 65280.0 / range;
        return t >= 65535.0 ? 65535u : std::uint32_t(t);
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
    switch (plane.type()) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        f(ByteLevels{});
        return true;
    case MM_12_BIT_GREY:
        f(WordLevels<0x0FFF>{});
        return true;
    case MM_16_BIT_GREY:
        f(WordLevels<0xFFFF>{});
        return true;
    case MM_24_BIT_COLOUR:
        f(ColourLevels{});
        return true;
    case MM_32_BIT_FLOAT:
        f(FloatLevels(MM_GetMapMin(image), MM_GetMapMax(image)));
        return true;
    default:
        return false;
    }
}

} // namespace rasterkit
