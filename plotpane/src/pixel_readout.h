// The texts of the overlay views' pixel read-out and the checks of the
// user-defined zoom entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imagestore/imagestore.h"

namespace plotpane {

// The read-out of the pixel of image point (x, y) whose bytes start at
// `pixel` (as many as the type's pixel has); nothing for types without a
// read-out.
std::optional<std::string> PixelReadoutText(int type, const std::uint8_t* pixel, int x, int y);

// The read-out of image point (x, y) in the image's plane at `position`.
struct PlaneReadout {
    // False when the point is off the plane, the type is none or the plane's
    // leaf cannot be had or does not reach the point's pixel.
    bool read = false;
    // PixelReadoutText of the pixel read.
    std::optional<std::string> text;
};
PlaneReadout ReadPlanePixel(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int x, int y);

// The zoom percentages a user may enter: (int)(100 x sqrt(2)^-10) and
// (int)(100 x sqrt(2)^10).
inline constexpr int MinZoomPercent = 3;
inline constexpr int MaxZoomPercent = 3200;

// "Enter Zoom (3% to3200%)".
std::string ZoomEntryPrompt();
// The entered percentage when the whole text is a decimal integer within the
// bounds; nothing otherwise.
std::optional<int> ZoomPercentOfText(std::string_view text);

} // namespace plotpane
