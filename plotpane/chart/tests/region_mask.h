// A region's pixels within a plane as one byte per pixel (1 inside, 0
// outside), rows top first: what a numpy model reads as a mask.
#pragma once

#include <string>

#include "platform/region.h"

namespace charttest {

inline std::string RegionMaskBytes(HRGN region, int width, int height) {
    std::string mask(std::size_t(width) * std::size_t(height), '\0');
    if (const auto pixels = platform::RegionOf(region))
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                    pixels->contains(x, y) ? 1 : 0;
    return mask;
}

} // namespace charttest
