// Headers, palette and rows of Windows bitmap files.
#include "dib_layout.h"

#include "read_bound.h"

#include <cstring>

namespace imgio {
namespace {

uint32_t dibLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint16_t dibLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr size_t kDibFileHeader = 14;

} // namespace

DibLayout dibParse(const uint8_t* file, size_t size) {
    return dibParseHead(file, size, size);
}

DibLayout dibParseHead(const uint8_t* file, size_t headBytes, uint64_t size) {
    DibLayout l;
    if (size < kDibFileHeader) {
        l.refusal = DibRefusal::ShortFileHeader;
        return l;
    }
    const bool bm = file[0] == 'B' && file[1] == 'M';
    const uint32_t offsetField = bm ? dibLe32(file + 10) : 0;
    l.readPixels = offsetField != 0;
    if (size < kDibFileHeader + 4) {
        l.refusal = DibRefusal::ShortInfoHeader;
        return l;
    }
    const uint32_t headerSize = dibLe32(file + kDibFileHeader);
    if (headerSize != 40 && headerSize != 12) {
        l.refusal = DibRefusal::NotBitmap;
        return l;
    }
    if (size < kDibFileHeader + headerSize) {
        l.refusal = DibRefusal::ShortInfoHeader;
        return l;
    }
    const uint8_t* h = file + kDibFileHeader;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t compression = 0;
    uint32_t dataSize = 0;
    uint32_t coloursUsed = 0;
    if (headerSize == 40) {
        width = static_cast<int32_t>(dibLe32(h + 4));
        height = static_cast<int32_t>(dibLe32(h + 8));
        l.bits = dibLe16(h + 14);
        compression = dibLe32(h + 16);
        dataSize = dibLe32(h + 20);
        coloursUsed = dibLe32(h + 32);
    } else {
        width = dibLe16(h + 4);
        height = dibLe16(h + 6);
        l.bits = dibLe16(h + 10);
    }
    if (compression != 0) {
        l.refusal = DibRefusal::Compressed;
        return l;
    }
    // A negative height is a bitmap stored top row first.
    l.topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || height == 0) {
        l.refusal = DibRefusal::BadGeometry;
        return l;
    }
    l.width = static_cast<uint32_t>(width);
    l.height = static_cast<uint32_t>(height);
    l.rowBytes = (uint64_t{l.bits} * l.width + 31) / 32 * 4;

    // The palette holds 2^bits entries, or as many as the colours-used
    // field names when that lies within 1..2^bits (files with short
    // palettes).
    uint64_t paletteAt = kDibFileHeader + headerSize;
    if (l.bits == 1 || l.bits == 4 || l.bits == 8) {
        const uint32_t full = 1u << l.bits;
        const uint32_t entries = coloursUsed >= 1 && coloursUsed <= full ? coloursUsed : full;
        const uint32_t entrySize = headerSize == 40 ? 4 : 3;
        if (paletteAt + uint64_t{entries} * entrySize > headBytes) {
            l.refusal = DibRefusal::Corrupt;
            return l;
        }
        l.palette.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = file + paletteAt + uint64_t{i} * entrySize;
            l.palette[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
        paletteAt += uint64_t{entries} * entrySize;
    }
    if (!l.readPixels) {
        // Pixels that are not read still make an image of the declared
        // size: the file must hold at least its first row after the palette.
        if (!plainDataFits(size, paletteAt, l.rowBytes))
            l.refusal = DibRefusal::Corrupt;
        return l;
    }
    // The pixels follow the palette, or start at the offset field when that
    // lies past the palette inside the file.
    l.pixelOffset = offsetField > paletteAt && offsetField < size ? offsetField : paletteAt;
    // The rows must fit the data size field (taken as the rows' size when
    // 0) and the data the file's end; sizes are compared without overflow.
    const uint64_t rowsFit = l.rowBytes == 0 ? UINT64_MAX : size / l.rowBytes;
    const uint64_t needed = l.height <= rowsFit ? l.rowBytes * l.height : UINT64_MAX;
    const uint64_t declared = dataSize == 0 ? needed : dataSize;
    if (needed == UINT64_MAX || declared < needed || l.pixelOffset + declared > size) {
        l.refusal = DibRefusal::Corrupt;
        return l;
    }
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24 && l.bits != 32)
        l.refusal = DibRefusal::UnsupportedBits;
    return l;
}

void dibUnpack(const DibLayout& l, const uint8_t* file, uint8_t* plane) {
    const uint8_t* data = file + l.pixelOffset;
    const size_t outPixel = l.grey() ? 1 : 3;
    const size_t outRow = size_t{l.width} * outPixel;
    for (uint32_t r = 0; r < l.height; ++r) {
        const uint8_t* in = data + l.rowBytes * r;
        uint8_t* out = plane + outRow * (l.topDown ? r : l.height - 1 - r);
        switch (l.bits) {
        case 1:
            for (uint32_t x = 0; x < l.width; ++x)
                out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (uint32_t x = 0; x < l.width; ++x)
                out[x] = (x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4;
            break;
        case 8:
            std::memcpy(out, in, l.width);
            break;
        case 24:
            std::memcpy(out, in, outRow);
            break;
        case 32:
            for (uint32_t x = 0; x < l.width; ++x)
                std::memcpy(out + 3 * size_t{x}, in + 4 * size_t{x}, 3);
            break;
        default:
            break;
        }
    }
}

} // namespace imgio
