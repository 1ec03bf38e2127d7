// Making packed DIBs in movable global memory, as bitmaps are handed to
// drawing calls, the clipboard and other libraries: a 40-byte header, the
// three masks of BI_BITFIELDS, a colour table, then the rows bottom-up, each
// padded to a multiple of 4 bytes. Every size is worked out in 64 bits and
// refused before it can pass the header's 32-bit fields or the largest
// global block. Qt-free.
//
//   platform::PackedDibFormat format;          // 24 bits, no colour table
//   auto layout = platform::PackedDibLayoutFor(width, height, format);
//   HGLOBAL dib = layout ? platform::NewPackedDib(*layout) : 0;
#pragma once

#include "platform/platform_export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/dib.h"
#include "platform/global_memory.h"

namespace TARVINE_PLATFORM_EXPORT platform {

// Bytes of one row of `width` pixels of `bits` bits, padded to 4 bytes.
constexpr std::uint64_t PackedDibStride(std::uint64_t width, unsigned bits) {
    return (width * bits + 31) / 32 * 4;
}

// What a packed DIB holds besides its size.
struct PackedDibFormat {
    WORD bitCount = 24;
    // RGBQUAD entries of the colour table after the header (left black).
    DWORD tableEntries = 0;
    // biClrUsed and biClrImportant.
    DWORD coloursUsed = 0;
    // biSizeImage: the rows' bytes when true, else 0.
    bool sizeImage = true;
    // BI_BITFIELDS with these masks (red, green, blue) after the header;
    // BI_RGB without.
    std::optional<std::array<DWORD, 3>> masks;
    // Widths and heights below smallestSide or above largestSide are
    // refused; a side of 0 gives a DIB without rows.
    std::int64_t smallestSide = 1;
    std::int64_t largestSide = 0x7FFFFFFF;
    // Whole blocks larger than this are refused.
    std::uint64_t largestBlock = std::uint64_t{1} << 31;
};

// Where the parts of a packed DIB of one format and size lie.
struct PackedDibLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PackedDibFormat format;
    std::uint64_t stride = 0;     // bytes per row, a multiple of 4
    std::uint64_t imageBytes = 0; // stride x height
    std::uint64_t bitsOffset = 0; // header, masks and colour table
    std::uint64_t total = 0;      // bytes of the whole block
};

// The layout of a DIB of width x height in the format; nothing when a side
// is outside the format's sides, when the rows pass 4 GiB - 1 bytes
// (biSizeImage) or the whole block passes the format's largest block (2 GiB,
// GlobalAlloc's limit, unless the format says less).
std::optional<PackedDibLayout> PackedDibLayoutFor(std::int64_t width, std::int64_t height,
                                                  const PackedDibFormat& format);

// Writes the 40-byte header and the masks at the start of `block`.
void WritePackedDibHeader(std::byte* block, const PackedDibLayout& layout);

// What a block's header must share with a layout for the block to be filled
// again as it stands: the header size, width, height, bit count, compression
// and colours used (Header), or only width, height, bit count and colours
// used (Shape, for callers that refill any block of that shape).
enum class DibMatch { Header, Shape };

// Whether a block of `size` bytes holds all of the layout's DIB and its
// header matches the layout as `match` says.
bool PackedDibMatches(const std::byte* block, std::size_t size, const PackedDibLayout& layout,
                      DibMatch match = DibMatch::Header);
// The same for a global block (false for one that cannot be locked).
bool PackedDibMatches(HGLOBAL block, const PackedDibLayout& layout,
                      DibMatch match = DibMatch::Header);

// A new zero-filled block of the layout with its header and masks written;
// 0 when the memory cannot be had.
HGLOBAL NewPackedDib(const PackedDibLayout& layout);
// The same in one step; 0 also when PackedDibLayoutFor refuses the size.
HGLOBAL NewPackedDib(std::int64_t width, std::int64_t height, const PackedDibFormat& format);

} // namespace platform
