// How the orthogonal viewer turns samples into display colours: each
// channel as the display shows it, made at the start of every slice update
// and projection render, and the shading of one pixel from its samples.
// Grey channels sum their LUT colours, saturating at 255 (one channel shows
// whether hidden or not); float samples index the map through the channel
// map's range; 24-bit colour goes through the three-part map, the last
// shown channel writing the pixel. Other types leave the pixel as it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/channel.h"
#include "volume/volume_source.h"

namespace volrender {

// Each channel as the orthogonal view shows it: its map (float values by
// the top-level rule; the identity, the low byte of the index, for a
// channel without one), its LUT and whether the display object shows it.
struct OrthoChannelTables {
    std::array<display::Channel, kMaxChannels> channels;
    int count = 0;
    std::int32_t pixelType = 0;
};

// The identity map of a type: the low byte of each index of its range.
std::vector<std::uint8_t> IdentityMap(std::int32_t pixelType);

// Makes every channel from its map, LUT and (float) map range, and whether
// the display object shows it.
void BuildChannelTables(const VolumeSource& vs, OrthoChannelTables& tables);

// One pixel (blue, green, red) from its samples, one per channel (three per
// channel for colour, the components in FetchVoxel's order). Other pixel
// types leave it unchanged.
void ShadeSamples(const OrthoChannelTables& tables, const double* samples, std::uint8_t* bgr);

// The pixel of voxel (x, y, z): its samples, those outside [low, high] as 0.
void ShadeOrthoPixel(const VolumeSource& vs, const OrthoChannelTables& tables, double low,
                     double high, std::uint8_t* bgr, int x, int y, int z);

} // namespace volrender
