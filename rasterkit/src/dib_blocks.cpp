/*
 * Makes zeroed packed DIBs through one shared helper and finds the pixel rows of a 24-bit DIB
 * handed in. Both makers return a block the caller must free, while the reader returns a pointer
 * into the caller's lock, so its result is good only as long as that LockedBlock lives.
 */
#include "dib_blocks.h"

#include <cstring>

namespace rasterkit {

namespace {

// A zeroed packed DIB with its header, a colour table of 256 entries below
// 24 bits; 0 when it would be empty or its pixels pass 4 GiB.
HGLOBAL NewDib(std::int64_t width, std::int64_t height, WORD bitCount, std::uint32_t coloursUsed,
               bool fillSizeImage) {
    platform::PackedDibFormat format;
    format.bitCount = bitCount;
    format.tableEntries = bitCount < 24 ? 256 : 0;
    format.coloursUsed = coloursUsed;
    format.sizeImage = fillSizeImage;
    return platform::NewPackedDib(width, height, format);
}

} // namespace

HGLOBAL NewDib24(std::int64_t width, std::int64_t height, bool fillSizeImage) {
    return NewDib(width, height, 24, 0, fillSizeImage);
}

HGLOBAL NewDib8(std::int64_t width, std::int64_t height, std::uint32_t coloursUsed) {
    return NewDib(width, height, 8, coloursUsed, false);
}

std::optional<Dib24Rows> ReadDib24(const LockedBlock& block) {
    if (!block || block.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    if (header.biSize != sizeof header || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0)
        return std::nullopt;
    const std::uint64_t stride = platform::PackedDibStride(std::uint64_t(header.biWidth), 24);
    const std::uint64_t rows = stride * std::uint64_t(header.biHeight);
    // The size test above keeps this subtraction from wrapping. With width 3 and height 2 the
    // stride is 12 (9 bytes padded) and the rows take 24, so the block must hold at least 64
    // bytes.
    if (rows > block.size() - sizeof header ||
        (header.biSizeImage != 0 && rows > header.biSizeImage))
        return std::nullopt;
    return Dib24Rows{header.biWidth, header.biHeight, std::size_t(stride),
                     block.data() + sizeof header};
}

} // namespace rasterkit
