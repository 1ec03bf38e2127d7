/*
 * Works out the size and layout of the packed DIB for a plane, writes its header and tells whether
 * an existing block already has that form. ShapeFor comes first, as WriteHeader and Reusable both
 * take its result.
 */
#include "dib_shape.h"

#include <cstring>

#include "imagestore/images.h"

namespace screenout {

namespace {

constexpr std::uint64_t kLargestBlock = std::uint64_t{1} << 31;

} // namespace

std::optional<DibShape> ShapeFor(int type, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return std::nullopt;
    DibShape s;
    switch (type) {
    case MM_24_BIT_COLOUR:
    case MM_24_BIT_REVCOLOUR:
        s.bits = 24;
        break;
    case MM_32_BIT_COLOUR:
        s.bits = 32;
        break;
    case MM_32_BIT_REVCOLOUR:
        s.bits = 32;
        s.compression = BI_BITFIELDS;
        s.maskBytes = sizeof kRevColourMasks;
        break;
    default:
        s.bits = 8;
        s.colours = 256;
    }
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    s.stride = (std::uint64_t(width) * s.bits + 31) / 32 * 4;
    s.imageBytes = s.stride * height;
    // For 8-bit pixels this is 40 + 4 x 256 = 1064 bytes.
    s.bitsOffset = sizeof(BITMAPINFOHEADER) + 4 * std::uint64_t(s.colours) + s.maskBytes;
    s.total = s.bitsOffset + s.imageBytes;
    // The sums are 64-bit so that they can be tested here: 65535 x 65535 at 32 bits is about 17 GB
    // and would wrap in 32 bits.
    if (s.imageBytes > 0xFFFFFFFFu || s.total > kLargestBlock)
        return std::nullopt;
    return s;
}

// The block must already hold at least shape.bitsOffset bytes; the colour table and pixels are
// left to the caller.
void WriteHeader(std::byte* block, const DibShape& shape, std::uint32_t width,
                 std::uint32_t height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = LONG(width);
    h.biHeight = LONG(height);
    h.biPlanes = 1;
    h.biBitCount = shape.bits;
    h.biCompression = shape.compression;
    h.biSizeImage = DWORD(shape.imageBytes);
    h.biClrUsed = shape.colours;
    h.biClrImportant = shape.colours;
    std::memcpy(block, &h, sizeof h);
    if (shape.maskBytes != 0)
        std::memcpy(block + sizeof h, kRevColourMasks, sizeof kRevColourMasks);
}

bool Reusable(const std::byte* block, std::size_t size, const DibShape& shape, std::uint32_t width,
              std::uint32_t height) {
    // shape.total includes the header, so passing this test also makes the header copy below fit.
    if (!block || size < shape.total)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, sizeof h);
    return h.biSize == sizeof h && h.biWidth == LONG(width) && h.biHeight == LONG(height) &&
           h.biBitCount == shape.bits && h.biCompression == shape.compression &&
           h.biClrUsed == shape.colours;
}

} // namespace screenout
