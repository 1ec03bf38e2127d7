// Rewriting one colour of a table from the points the user clicked: each
// pair of consecutive points gives a straight piece from the first point's
// level to the second's, over the grey levels between them inclusive.
#pragma once

#include <cstdint>
#include <vector>

#include "imagestore/images.h"

namespace palettes {

enum class LutColour { Red, Green, Blue };

struct CurvePoint {
    int grey = 0;  // 0..255
    int level = 0; // 0..255
};

std::uint8_t& colourOf(RGBQUAD& entry, LutColour colour);

// The step is (level b - level a) / (grey b - grey a) in floating point,
// added from level a and truncated at every entry; pieces whose ends share
// a grey level change nothing.
void applyCurve(MM_LUT& lut, LutColour colour, const std::vector<CurvePoint>& points);

} // namespace palettes
