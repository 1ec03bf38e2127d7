// How the orthogonal viewer turns samples into display colours: a copy of
// each channel's display lookup and LUT, taken at the start of every slice
// update and projection render, and the shading of one pixel from its
// samples. Grey channels sum their LUT colours, saturating at 255; float
// samples index the lookup through the channel map's range; 24-bit colour
// goes through a 768-byte three-table lookup, the last shown channel
// writing the pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "volume_source.h"

namespace volrender {

struct OrthoChannelTable {
    std::vector<std::uint8_t> lookup;
    std::array<RGBQUAD, 256> lut{};
    double minimum = 0, maximum = 0, range = 1.0;
    bool shown = true;
};

struct OrthoChannelTables {
    std::array<OrthoChannelTable, kMaxChannels> channels;
    int count = 0;
    std::int32_t pixelType = 0;
};

// The lookup's length by pixel type: 256 (8-bit grey), 4096 (12-bit), 65536
// (16-bit grey and float), 768 (24-bit colour); 0 for other types.
std::size_t OrthoLookupLength(std::int32_t pixelType);

// The lookup copy of one channel from its map block's bytes: as many as the
// block holds up to the length, its last entry repeated after them; the
// identity (low byte of the index) without a block.
std::vector<std::uint8_t> CopyChannelLookup(const std::uint8_t* map, std::size_t mapBytes,
                                            std::size_t length);

// Copies every channel's lookup, LUT and (float) map range, and whether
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
