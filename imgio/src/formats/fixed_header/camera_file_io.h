// What the readers of the small fixed-header formats (Photometrics, SPE,
// MIF, raw, Visilog) share: little-endian fields of a header, bounded texts,
// reads that zero what a short file does not hold, and the grey-ramp LUT.
#pragma once

#include "tiff_io.h"

#include "imagestore/imagestore.h"
#include "owned_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace imgio::camera {

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int16_t le16s(const uint8_t* p) {
    return static_cast<int16_t>(le16(p));
}
inline int32_t le32s(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The NUL-terminated text at the offset of a header of `size` bytes, cut at
// the header's end and at `most` characters.
std::string headerText(const uint8_t* header, size_t size, size_t offset, size_t most);

// Reads n bytes at the offset into dst; whatever the file does not hold
// there (a short file, a read error) is set to zero. Returns the bytes read.
size_t readOrZero(TifIo& io, uint64_t offset, void* dst, size_t n);

// Sets the image's LUT entries `from`..255 to the grey ramp (entry i = i, i,
// i); the entries below keep what the image had.
void setGreyRamp(MM_IMAGE_HANDLE image, int from);

} // namespace imgio::camera
