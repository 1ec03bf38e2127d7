// What the TIFF fuzz targets share: reading every row of a handle's
// directories within a budget, and wrapping a raw strip into a file.
#pragma once

#include "tiff_engine.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzztiff {

// Rows of the current directory; sizes beyond the budget are left alone so
// a run stays short, as the library's readers bound them by the image.
inline void readRows(imgio::TifHandle& h) {
    const imgio::TifDirectory& d = h.dir;
    const uint64_t planes = d.planarConfig == 2 ? d.samplesPerPixel : 1;
    if (h.rowSize <= 0 || h.rowSize > (1 << 20) ||
        uint64_t{d.imageLength} * static_cast<uint64_t>(h.rowSize) * planes > (64u << 20))
        return;
    std::vector<uint8_t> row(static_cast<size_t>(h.rowSize));
    for (uint32_t s = 0; s < planes; ++s)
        for (uint32_t r = 0; r < d.imageLength; ++r)
            if (!imgio::TIFReadRow(h, row.data(), r, s))
                break;
}

// A little-endian file of one directory whose single strip is `strip`:
// width, height, bits, samples, compression and predictor as given.
inline std::string oneStripFile(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples,
                                uint16_t compression, uint16_t predictor, bool bigEndian,
                                const uint8_t* strip, size_t n) {
    std::string f;
    auto put16 = [&](uint16_t v) {
        if (bigEndian)
            v = __builtin_bswap16(v);
        f.append(reinterpret_cast<const char*>(&v), 2);
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian)
            v = __builtin_bswap32(v);
        f.append(reinterpret_cast<const char*>(&v), 4);
    };
    f += bigEndian ? "MM" : "II";
    put16(42);
    put32(8);
    const uint16_t count = 10;
    put16(count);
    const uint32_t stripAt = 8 + 2 + 12 * count + 4;
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        put16(tag);
        put16(type);
        put32(1);
        if (type == 3) {
            put16(static_cast<uint16_t>(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, bits);
    entry(259, 3, compression);
    entry(262, 3, samples >= 3 ? 2 : 1);
    entry(273, 4, stripAt);
    entry(277, 3, samples);
    entry(278, 4, height);
    entry(279, 4, static_cast<uint32_t>(n));
    entry(317, 3, predictor);
    put32(0);
    f.append(reinterpret_cast<const char*>(strip), n);
    return f;
}

// A strip file from fuzz input: four bytes of geometry, then the strip.
inline std::string stripFileFromInput(const uint8_t* data, size_t size, uint16_t compression) {
    if (size < 4)
        return {};
    const uint32_t width = 1 + (data[0] | (data[1] & 0x03) << 8);
    const uint32_t height = 1 + (data[2] & 0x3F);
    const uint8_t flags = data[3];
    const uint16_t bits = (flags & 1) ? 16 : 8;
    const uint16_t samples = (flags & 2) ? 3 : 1;
    const uint16_t predictor = (flags & 4) ? 2 : 1;
    const bool big = flags & 8;
    return oneStripFile(width, height, bits, samples, compression, predictor, big, data + 4,
                        size - 4);
}

inline void readStripFile(const std::string& file) {
    if (file.empty())
        return;
    imgio::TifHandle* h = imgio::TIFOpenMemory(reinterpret_cast<const uint8_t*>(file.data()),
                                               file.size(), "fuzz.tif");
    if (!h)
        return;
    readRows(*h);
    imgio::TIFClose(h);
}

} // namespace fuzztiff
