// The sizes of a small ND image for the tests: width, height and the sizes
// of dimensions 2, 3 and 4, every other dimension 1.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace quotient {

inline MM_VECTOR NdSizes(std::uint32_t w, std::uint32_t h, std::uint32_t d2, std::uint32_t d3 = 1,
                         std::uint32_t d4 = 1) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = w;
    sizes.Position[1] = h;
    sizes.Position[2] = d2;
    sizes.Position[3] = d3;
    sizes.Position[4] = d4;
    return sizes;
}

} // namespace quotient
