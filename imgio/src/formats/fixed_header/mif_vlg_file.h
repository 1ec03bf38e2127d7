// MIF files (width and height after two bytes, 8-bit pixels at offset 10,
// no magic) and Visilog files (magic 26929, int32 width and height, 8-bit
// pixels at offset 76); rows top to bottom in both.
#pragma once

#include "tiff_io.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imgio::mifvlg {

constexpr size_t kMifHeaderSize = 10;
constexpr size_t kVlgHeaderSize = 76;
constexpr int32_t kVlgMagic = 26929;

struct GreyPlaneLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t offset = 0; // where the pixels start
    uint64_t planeBytes() const { return uint64_t{width} * height; }
};

// The layouts of headers of `size` bytes; none for a short header, a wrong
// magic or a size of 0 (or below, for Visilog).
std::optional<GreyPlaneLayout> parseMifHeader(const uint8_t* header, size_t size);
std::optional<GreyPlaneLayout> parseVlgHeader(const uint8_t* header, size_t size);

// Reads the plane into dst; true when the file held all of it. What it did
// not hold is 0.
bool readGreyPlane(TifIo& io, const GreyPlaneLayout& layout, uint8_t* dst);

} // namespace imgio::mifvlg
