// Micro Voxel headers and colour tables.
#include "microvoxel_format.h"

#include "fixed_source.h"

namespace imgio {

using fixedio::getField;
using fixedio::putField;

// Converts between the raw header and colour table bytes of a Micro Voxel file and the structures
// that readers and writers handle. Parsing and building use the same byte offsets, so a field
// moved in one must move in the other too. Parsing copies the magic number, sizes and bit depth as
// they stand and leaves judging them to the caller.
MvxHeader mvxParseHeader(const uint8_t* b) {
    MvxHeader h;
    h.magic = getField<int16_t>(b, 92);
    h.width = getField<int16_t>(b, 94);
    h.height = getField<int16_t>(b, 96);
    h.frames = getField<int16_t>(b, 98);
    h.bits = getField<int16_t>(b, 102);
    h.xres = getField<float>(b, 104);
    h.yres = getField<float>(b, 108);
    h.zres = getField<float>(b, 112);
    h.interval = getField<float>(b, 116);
    h.displayMax = getField<int16_t>(b, 128);
    h.displayMin = getField<int16_t>(b, 130);
    h.hasColourTable = getField<int16_t>(b, 136) != 0;
    h.axis = b[176];
    h.units = fixedio::getText(b, 177, kMvxHeaderSize - 177);
    return h;
}

// The table holds 256 reds, then 256 greens, then 256 blues, while an RGBQUAD starts with blue:
// entry 5 takes bytes 517, 261 and 5.
void mvxLutFromTable(const uint8_t* table, RGBQUAD* lut) {
    for (size_t i = 0; i < 256; ++i)
        lut[i] = {table[512 + i], table[256 + i], table[i], 0};
}

std::array<uint8_t, kMvxHeaderSize> mvxBuildHeader(const MvxWriteFields& f) {
    // Zeroed at the start, so that header bytes no line below sets are written as 0.
    std::array<uint8_t, kMvxHeaderSize> h{};
    uint8_t* b = h.data();
    putField<float>(b, 80, 1.0f);
    putField<float>(b, 84, 1.0f);
    putField<float>(b, 88, 1.0f);
    putField<int16_t>(b, 92, kMvxMagic);
    // The file has 16 signed bits for each size, so width, height and frame count must not exceed
    // 32767.
    putField<int16_t>(b, 94, static_cast<int16_t>(f.width));
    putField<int16_t>(b, 96, static_cast<int16_t>(f.height));
    putField<int16_t>(b, 98, static_cast<int16_t>(f.frames));
    putField<int16_t>(b, 100, 1);
    putField<int16_t>(b, 102, 8);
    putField<float>(b, 104, static_cast<float>(f.xres));
    putField<float>(b, 108, static_cast<float>(f.yres));
    putField<float>(b, 112, static_cast<float>(f.zres));
    putField<float>(b, 116, static_cast<float>(f.interval));
    putField<int16_t>(b, 128, 255);
    putField<int16_t>(b, 130, 0);
    putField<int16_t>(b, 136, 1);
    b[176] = f.axis;
    b[177] = 0;
    return h;
}

std::array<uint8_t, kMvxColourTableSize> mvxBuildColourTable(const RGBQUAD* lut) {
    std::array<uint8_t, kMvxColourTableSize> t{};
    for (size_t i = 0; i < 256; ++i) {
        t[i] = lut[i].rgbRed;
        t[256 + i] = lut[i].rgbGreen;
        t[512 + i] = lut[i].rgbBlue;
    }
    return t;
}

void mvxAxisFromDimension(const char* name, double resolution, MvxWriteFields& f) {
    const char first = name ? name[0] : 0;
    // Only the first letter decides, in either case; a null or empty name falls through to depth.
    // The resolution goes to the interval or to zres, and the other one becomes 1.
    if (first == 'T' || first == 't' || first == 'A' || first == 'a') {
        f.axis = (first == 'T' || first == 't') ? kMvxAxisTime : kMvxAxisAnimation;
        f.zres = 1.0;
        f.interval = resolution;
    } else {
        f.axis = kMvxAxisDepth;
        f.zres = resolution;
        f.interval = 1.0;
    }
}

} // namespace imgio
