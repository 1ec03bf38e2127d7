// Point-marker masks: 1 where the marker leaves the image alone (white),
// 0 where it paints. Scaling by a power of two keeps a painting pixel
// wherever any pixel of the block it stands for paints (black wins, as
// when masks are stretched black-on-white).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plotpane {

struct PointMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits; // row by row, top row first
};

// A size shifted left by zoom, or right by -zoom.
int ZoomedSize(int size, int zoom);
// The mask drawn at width ZoomedSize(width, zoom) by ZoomedSize(height, zoom).
PointMask ScaleMask(const PointMask& mask, int zoom);
// The arm of the cross drawn for a point without a marker.
int CrossArm(int zoom);
// A marker's name: its file name after the last folder separator ("\" or
// "/") up to the first "." after it.
std::string MarkerName(std::string_view path);

} // namespace plotpane
