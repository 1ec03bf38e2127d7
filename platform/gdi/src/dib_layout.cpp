/*
 * Reads the header at the start of a packed DIB and works out where its masks, colour table and
 * rows lie, without looking at any pixel. ReadDibLayout copies the header out of the block, checks
 * its fields, takes the table length from DibColourCount and adds up the offsets in 64 bits. The
 * first check that fails ends the work with an empty result, so a returned layout has passed them
 * all.
 */
#include "platform/dib.h"

#include <cstring>

namespace platform {

namespace {

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

bool KnownBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// With both sides capped here, the largest image at 32 bits is 262140 x 65535 bytes, far within 64
// bits.
constexpr std::int64_t kLargestSide = 65535;

} // namespace

// The 12-byte header keeps its bit count at another offset and has no biClrUsed, so its bytes are
// read again as a BITMAPCOREHEADER.
std::uint32_t DibColourCount(const BITMAPINFOHEADER& header) {
    if (header.biSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, &header, sizeof core);
        return core.bcBitCount <= 8 ? 1u << core.bcBitCount : 0;
    }
    // This count is returned unchecked and at any bit depth, so the caller must bound it.
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    return header.biBitCount <= 8 ? 1u << header.biBitCount : 0;
}

std::optional<DibLayout> ReadDibLayout(const void* block, std::size_t size, bool rowsInBlock) {
    if (!block || size < sizeof(DWORD))
        return std::nullopt;
    DibLayout d;
    std::memcpy(&d.headerSize, block, sizeof(DWORD));
    if (!KnownHeaderSize(d.headerSize) || size < d.headerSize)
        return std::nullopt;
    // Held in 64 bits because a biHeight of INT32_MIN has no positive counterpart in 32.
    std::int64_t height = 0;
    if (d.headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, block, sizeof core);
        d.core = true;
        d.width = core.bcWidth;
        height = core.bcHeight;
        d.bitCount = core.bcBitCount;
        if (core.bcPlanes != 1 || d.bitCount == 16 || d.bitCount == 32)
            return std::nullopt;
        d.colourBytes = 3;
    } else {
        BITMAPINFOHEADER info;
        std::memcpy(&info, block, sizeof info);
        d.width = info.biWidth;
        height = info.biHeight;
        d.bitCount = info.biBitCount;
        d.compression = info.biCompression;
        if (info.biPlanes != 1)
            return std::nullopt;
        d.colourBytes = 4;
    }
    if (!KnownBitCount(d.bitCount))
        return std::nullopt;
    if (height < 0) {
        d.topDown = true;
        height = -height;
    }
    if (d.width < 1 || d.width > kLargestSide || height < 1 || height > kLargestSide)
        return std::nullopt;
    d.height = std::int32_t(height);

    BITMAPINFOHEADER counted{};
    // Only 12 bytes may exist behind a core header; the rest of `counted` stays zero.
    std::memcpy(&counted, block, d.core ? sizeof(BITMAPCOREHEADER) : sizeof(BITMAPINFOHEADER));
    d.colours = DibColourCount(counted);
    if (d.bitCount <= 8 && d.colours > 256)
        return std::nullopt;

    // In 32 bits, 0x40000000 entries of 4 bytes would wrap to 0 and slip past the size check
    // below.
    std::uint64_t offset = d.headerSize + std::uint64_t(d.colours) * d.colourBytes;
    if (d.compression == BI_BITFIELDS) {
        if (d.bitCount != 16 && d.bitCount != 32)
            return std::nullopt;
        // A 40-byte header keeps its three masks after itself; the larger
        // headers hold them as their own fields from byte 40.
        const std::uint64_t at = d.headerSize == sizeof(BITMAPINFOHEADER) ? d.headerSize : 40;
        if (at + sizeof d.masks > size)
            return std::nullopt;
        std::memcpy(d.masks, static_cast<const std::byte*>(block) + at, sizeof d.masks);
        if (d.headerSize == sizeof(BITMAPINFOHEADER)) {
            d.masksOffset = at;
            // Only masks outside the header push the table and rows back: 40 + 12 gives 52.
            offset += sizeof d.masks;
        }
    } else if (d.compression != BI_RGB) {
        return std::nullopt;
    }
    d.stride = (std::uint64_t(d.width) * std::uint64_t(d.bitCount) + 31) / 32 * 4;
    d.imageBytes = d.stride * std::uint64_t(d.height);
    d.bitsOffset = offset;
    if (offset > size)
        return std::nullopt;
    // The check above guarantees offset <= size, so this subtraction cannot wrap.
    if (rowsInBlock && d.imageBytes > size - offset)
        return std::nullopt;
    return d;
}

} // namespace platform
