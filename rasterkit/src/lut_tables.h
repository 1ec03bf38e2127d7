// A LUT of 16-bit triplets against the image store's LUT, the ASCII LUT
// file's entries and a bitmap's colour table: only the low 8 bits of each
// value are kept on the way in.
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "palettefile/palettefile.h"
#include "platform/global_memory.h"
#include "rasterkit/rasterkit.h"

namespace rasterkit {

// Channel 0's LUT as values 0 to 255; false for an image without one.
bool ReadIntLut(MM_IMAGE_HANDLE image, LUT_INT16_RGB& out);
// Channel 0's LUT from the low 8 bits; the store's result.
std::int32_t WriteIntLut(MM_IMAGE_HANDLE image, const LUT_INT16_RGB& lut);

LUT_RGB ToLutRgb(const LUT_INT16_RGB& lut);
// Colour table entry i: blue, green, red of entry i and 0.
void ToColourTable(const LUT_INT16_RGB& lut, RGBQUAD* table);

// The ASCII LUT file: 0 when written, -1 when it cannot be.
std::int32_t SaveLutFile(const char* path, const LUT_INT16_RGB& lut);
// An ASCII LUT file, else the raw one (below): 0, or -1 when the file
// cannot be opened. The raw file holds 256 entries of three byte pairs,
// blue, green, red; a pair's second byte is the colour (-1 at the end of
// the file), and a pair whose first byte lies past the end gives 0.
std::int32_t ReadLutFile(const char* path, LUT_INT16_RGB& out);

// An 8-bit wedge, one pixel per LUT entry: 1 x 256 for orientation 1, else
// 256 x 1; 0 when no memory.
HGLOBAL MakeWedge(int orientation, const LUT_INT16_RGB& lut);
// Writes the LUT into an 8-bit DIB's colour table and returns a new
// 1024-byte block with a copy of it: 0 for dib 0, RASTERKIT_DIB_NOT_LOCKED
// when the block cannot be locked or is no 8-bit DIB with a 40-byte header
// and its 1024 colour bytes, RASTERKIT_COPY_NOT_LOCKED when the copy cannot
// be had.
std::uint32_t UpdateDibLut(HGLOBAL dib, const LUT_INT16_RGB& lut);

} // namespace rasterkit
