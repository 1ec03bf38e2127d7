// Building a channel's lookup table (MM_MAP_LOOKUP) from its map record.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace tonescale {

// (Re)builds the table of the channel at the position and returns its
// block, 0 when the image is not accepted or the block cannot be made or
// locked. Colour images build the colour table of the all-zero position.
MM_HANDLE InitialiseChannelMap(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
// The three-part table of a colour image at the all-zero position.
MM_HANDLE InitialiseColourMap(MM_IMAGE_HANDLE image);

// The grey fill rule over an n-entry curve, for the map range min..max.
void FillGreyTable(std::uint8_t* table, const std::uint8_t* curve, std::uint32_t n, double min,
                   double max, bool exclude);
// The colour fill rule: three parts of 256 from one 256-entry curve.
void FillColourTable(std::uint8_t* table, const std::uint8_t* curve, const std::uint8_t min[3],
                     const std::uint8_t max[3]);

} // namespace tonescale
