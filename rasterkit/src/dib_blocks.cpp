#include "dib_blocks.h"

#include <cstring>
#include <limits>

namespace rasterkit {

LockedBlock::LockedBlock(HGLOBAL block)
    : block_(block), data_(block ? static_cast<std::uint8_t*>(GlobalLock(block)) : nullptr),
      size_(data_ ? GlobalSize(block) : 0) {}

LockedBlock::~LockedBlock() {
    if (data_)
        GlobalUnlock(block_);
}

namespace {

// GlobalAlloc refuses anything above 2 GiB itself; the check here keeps a
// 64-bit product from passing as a smaller size_t anywhere.
HGLOBAL AllocDib(std::uint64_t bytes) {
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return GlobalAlloc(GHND, std::size_t(bytes));
}

void WriteHeader(HGLOBAL dib, const BITMAPINFOHEADER& header) {
    LockedBlock block(dib);
    std::memcpy(block.data(), &header, sizeof header);
}

// A zeroed packed DIB with its header, a colour table of 256 entries below
// 24 bits; 0 when it would be empty or its pixels pass 4 GiB.
HGLOBAL NewPackedDib(std::int64_t width, std::int64_t height, WORD bitCount,
                     std::uint32_t coloursUsed, bool fillSizeImage) {
    if (width <= 0 || height <= 0)
        return 0;
    const std::uint64_t image = DibStride(std::uint64_t(width), bitCount) * std::uint64_t(height);
    if (image > std::numeric_limits<std::uint32_t>::max())
        return 0;
    const std::uint64_t table = bitCount < 24 ? 256 * sizeof(RGBQUAD) : 0;
    const HGLOBAL dib = AllocDib(sizeof(BITMAPINFOHEADER) + table + image);
    if (dib == 0)
        return 0;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biSizeImage = fillSizeImage ? DWORD(image) : 0;
    header.biClrUsed = coloursUsed;
    header.biClrImportant = coloursUsed;
    WriteHeader(dib, header);
    return dib;
}

} // namespace

HGLOBAL NewDib24(std::int64_t width, std::int64_t height, bool fillSizeImage) {
    return NewPackedDib(width, height, 24, 0, fillSizeImage);
}

HGLOBAL NewDib8(std::int64_t width, std::int64_t height, std::uint32_t coloursUsed) {
    return NewPackedDib(width, height, 8, coloursUsed, false);
}

std::optional<Dib24Rows> ReadDib24(const LockedBlock& block) {
    if (!block || block.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    if (header.biSize != sizeof header || header.biBitCount != 24 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight <= 0)
        return std::nullopt;
    const std::uint64_t stride = DibStride(std::uint64_t(header.biWidth), 24);
    const std::uint64_t rows = stride * std::uint64_t(header.biHeight);
    if (rows > block.size() - sizeof header ||
        (header.biSizeImage != 0 && rows > header.biSizeImage))
        return std::nullopt;
    return Dib24Rows{header.biWidth, header.biHeight, std::size_t(stride),
                     block.data() + sizeof header};
}

} // namespace rasterkit
