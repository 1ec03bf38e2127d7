/*
 * Sizes, writes and checks packed DIBs. PackedDibLayoutFor turns a size and a format into byte
 * offsets or refuses them; the other functions take such a layout as given and do not check it
 * again. NewPackedDib allocates from the layout and writes the header, while PackedDibMatches
 * tells whether an existing block can be filled again instead.
 */
#include "platform/packed_dib.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::uint64_t kLargestRows = 0xFFFFFFFFu;
constexpr std::uint64_t kMaskBytes = 3 * sizeof(DWORD);

DWORD CompressionOf(const PackedDibFormat& format) {
    return format.masks ? BI_BITFIELDS : BI_RGB;
}

} // namespace

std::optional<PackedDibLayout> PackedDibLayoutFor(std::int64_t width, std::int64_t height,
                                                  const PackedDibFormat& format) {
    // The fixed limit holds even if a format allows larger sides, because biWidth and biHeight are
    // signed 32-bit fields.
    if (width < 0 || height < 0 || width < format.smallestSide || height < format.smallestSide ||
        width > format.largestSide || height > format.largestSide || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF)
        return std::nullopt;
    PackedDibLayout l;
    l.width = std::uint32_t(width);
    l.height = std::uint32_t(height);
    l.format = format;
    l.stride = PackedDibStride(l.width, format.bitCount);
    // At 32 bits and the largest sides this is 4 x (2^31 - 1)^2, still below 2^64, so the check
    // below sees the true size.
    l.imageBytes = l.stride * l.height;
    // For example, 256 table entries without masks give 40 + 1024 = 1064.
    l.bitsOffset = sizeof(BITMAPINFOHEADER) + (format.masks ? kMaskBytes : 0) +
                   std::uint64_t(format.tableEntries) * sizeof(RGBQUAD);
    l.total = l.bitsOffset + l.imageBytes;
    if (l.imageBytes > kLargestRows || l.total > format.largestBlock)
        return std::nullopt;
    return l;
}

void WritePackedDibHeader(std::byte* block, const PackedDibLayout& layout) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = LONG(layout.width);
    h.biHeight = LONG(layout.height);
    h.biPlanes = 1;
    h.biBitCount = layout.format.bitCount;
    h.biCompression = CompressionOf(layout.format);
    // The cast loses nothing for a layout from PackedDibLayoutFor, which refuses rows above
    // 0xFFFFFFFF bytes.
    h.biSizeImage = layout.format.sizeImage ? DWORD(layout.imageBytes) : 0;
    h.biClrUsed = layout.format.coloursUsed;
    h.biClrImportant = layout.format.coloursUsed;
    std::memcpy(block, &h, sizeof h);
    if (layout.format.masks)
        std::memcpy(block + sizeof h, layout.format.masks->data(), kMaskBytes);
}

bool PackedDibMatches(const std::byte* block, std::size_t size, const PackedDibLayout& layout,
                      DibMatch match) {
    // A total from PackedDibLayoutFor is at least 40, so passing this check also makes the header
    // copy below stay inside the block.
    if (!block || size < layout.total)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    const bool shape = h.biWidth == LONG(layout.width) && h.biHeight == LONG(layout.height) &&
                       h.biBitCount == layout.format.bitCount &&
                       h.biClrUsed == layout.format.coloursUsed;
    return shape && (match == DibMatch::Shape ||
                     (h.biSize == sizeof h && h.biCompression == CompressionOf(layout.format)));
}

bool PackedDibMatches(HGLOBAL block, const PackedDibLayout& layout, DibMatch match) {
    const GlobalLockGuard locked(block);
    return locked && PackedDibMatches(locked.bytes(), locked.size(), layout, match);
}

HGLOBAL NewPackedDib(const PackedDibLayout& layout) {
    // GHND zero-fills the block, which leaves the colour table and the rows black.
    const HGLOBAL dib = GlobalAlloc(GHND, std::size_t(layout.total));
    GlobalLockGuard locked(dib);
    if (!locked) {
        // The caller only gets 0 and could not free a block that was allocated but not locked.
        if (dib != 0)
            GlobalFree(dib);
        return 0;
    }
    WritePackedDibHeader(locked.bytes(), layout);
    return dib;
}

HGLOBAL NewPackedDib(std::int64_t width, std::int64_t height, const PackedDibFormat& format) {
    const auto layout = PackedDibLayoutFor(width, height, format);
    return layout ? NewPackedDib(*layout) : 0;
}

} // namespace platform
