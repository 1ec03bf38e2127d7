// Thumbnails: 64 x 64 pixels sampled from a plane's packed DIB, stored
// bottom-up, 4096 bytes of levels or 12288 bytes of blue, green, red
// (Qt-free).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagestore/images.h"
#include "pixel/pixel_types.h"

namespace imagelists {

inline constexpr int kThumbSide = 64;
inline constexpr std::size_t kGreyThumbBytes = 4096;
inline constexpr std::size_t kColourThumbBytes = 12288;
// The drawing blocks: a 40-byte header, 256 colours and the levels; or the
// header and the colour pixels.
inline constexpr std::size_t kGreyBlockBytes = 40 + 256 * 4 + kGreyThumbBytes;
inline constexpr std::size_t kColourBlockBytes = 40 + kColourThumbBytes;
static_assert(kGreyBlockBytes == 5160 && kColourBlockBytes == 12328);

// The source row of thumbnail row k and the source column of column j.
int SourceRow(int k, int height);
int SourceColumn(int j, int width);

// The thumbnail of an 8-bit or 24-bit packed DIB (4096 or 12288 bytes);
// empty when the block is not such a DIB.
std::vector<std::uint8_t> SampleThumbnail(const void* dib, std::size_t size);

// Makes the thumbnail of the plane at the position and stores it; false for
// image 0 or when no bitmap can be made.
bool MakeThumbnail(MM_IMAGE_HANDLE image, MM_VECTOR position);

// A zero-filled drawing block with its header (and for 8 bits, 256 colours
// left zero); 0 when out of memory.
std::uint32_t NewDrawingBlock(bool colour);

} // namespace imagelists
