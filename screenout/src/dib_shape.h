// The packed DIB that shows a plane of each pixel type: bit depth, colour
// table, masks and sizes, computed in 64 bits and refused when they do not
// fit the header's 32-bit fields or a global memory block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/dib.h"

namespace screenout {

// The three masks of a 32-bit DIB of reversed colour: red in byte 0, green
// in byte 1, blue in byte 2.
inline constexpr DWORD kRevColourMasks[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};

struct DibShape {
    WORD bits = 8;
    DWORD compression = BI_RGB;
    DWORD colours = 0;        // entries of the colour table
    DWORD maskBytes = 0;      // 12 when the masks follow the header
    std::uint64_t stride = 0; // bytes per row, a multiple of 4
    std::uint64_t imageBytes = 0;
    std::uint64_t bitsOffset = 0;
    std::uint64_t total = 0; // bytes of the whole block
};

// The DIB for a plane of the type and size; nothing for an empty plane, a
// side above 65535, or sizes that overflow the header or the memory block.
std::optional<DibShape> ShapeFor(int type, std::uint32_t width, std::uint32_t height);

// Writes the 40-byte header and, for reversed 32-bit colour, the masks.
void WriteHeader(std::byte* block, const DibShape& shape, std::uint32_t width,
                 std::uint32_t height);

// Whether an existing block's header describes exactly this DIB and the
// block holds all of it, so that it can be reused as it stands.
bool Reusable(const std::byte* block, std::size_t size, const DibShape& shape, std::uint32_t width,
              std::uint32_t height);

} // namespace screenout
