// The reference for the whole-image TIFF benchmarks: libtiff decoding and
// encoding a stack of 16-bit planes strip by strip, with the memcpy of each
// plane into or out of the caller's buffer that an image store needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace libtiffreference {

// Every directory of the file into `planes` (width x height 16-bit values
// each, at most `maxPlanes`), decoded into a plane buffer and copied on;
// the number of planes read, or -1 when the file cannot be read.
int64_t decodePlanes(const char* path, uint16_t* planes, size_t planePixels, uint32_t maxPlanes);

// `count` planes copied out of `planes` one at a time and written as one
// directory each: grey, strips of 8 KiB rows, uncompressed or LZW with
// horizontal differencing (what the engine's 16-bit writers store).
bool encodePlanes(const char* path, const uint16_t* planes, uint32_t width, uint32_t height,
                  uint32_t count, bool lzw);

} // namespace libtiffreference
