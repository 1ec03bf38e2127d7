// Micro Voxel headers and colour tables.
#include "microvoxel_format.h"

#include "read_bound.h"

#include "fixed_source.h"

namespace imgio {

// Translates between the Micro Voxel header's fixed byte offsets and named fields, and between its
// colour table and a LUT. Parsing and building use the same offsets, so a change to one must be
// made in the other. mvxParseHeader needs kMvxHeaderSize readable bytes and passes the magic on
// unchecked. For writing, mvxAxisFromDimension fills the axis, z resolution and interval that
// mvxBuildHeader then stores.
MvxHeader mvxParseHeader(const uint8_t* b) {
    MvxHeader h;
    h.magic = fixedio::getField<int16_t>(b, 92);
    h.width = fixedio::getField<int16_t>(b, 94);
    h.height = fixedio::getField<int16_t>(b, 96);
    h.frames = fixedio::getField<int16_t>(b, 98);
    h.bits = fixedio::getField<int16_t>(b, 102);
    h.xres = fixedio::getField<float>(b, 104);
    h.yres = fixedio::getField<float>(b, 108);
    h.zres = fixedio::getField<float>(b, 112);
    h.interval = fixedio::getField<float>(b, 116);
    h.displayMax = fixedio::getField<int16_t>(b, 128);
    h.displayMin = fixedio::getField<int16_t>(b, 130);
    h.hasColourTable = fixedio::getField<int16_t>(b, 136) != 0;
    h.axis = b[176];
    h.units = fixedio::getText(b, 177, kMvxHeaderSize - 177);
    return h;
}

bool mvxDataFits(const MvxHeader& h, uint64_t fileBytes) {
    // Pixels start at 256, or at 1024 after a colour table.
    const uint64_t dataStart = kMvxHeaderSize + (h.hasColourTable ? kMvxColourTableSize : 0);
    // The sign test comes first because a negative width would turn huge in the unsigned cast.
    return h.width > 0 &&
           plainDataFits(fileBytes, dataStart, uint64_t(h.width) * h.bytesPerPixel());
}

void mvxLutFromTable(const uint8_t* table, RGBQUAD* lut) {
    // The table holds 256 reds, then greens, then blues, while RGBQUAD starts with blue.
    for (size_t i = 0; i < 256; ++i)
        lut[i] = {table[512 + i], table[256 + i], table[i], 0};
}

std::array<uint8_t, kMvxHeaderSize> mvxBuildHeader(const MvxWriteFields& f) {
    // Zeroed first, so bytes not set below are written as 0.
    std::array<uint8_t, kMvxHeaderSize> h{};
    uint8_t* b = h.data();
    fixedio::putField<float>(b, 80, 1.0f);
    fixedio::putField<float>(b, 84, 1.0f);
    fixedio::putField<float>(b, 88, 1.0f);
    fixedio::putField<int16_t>(b, 92, kMvxMagic);
    // Width, height and frames are stored as signed words, which hold at most 32767.
    fixedio::putField<int16_t>(b, 94, static_cast<int16_t>(f.width));
    fixedio::putField<int16_t>(b, 96, static_cast<int16_t>(f.height));
    fixedio::putField<int16_t>(b, 98, static_cast<int16_t>(f.frames));
    fixedio::putField<int16_t>(b, 100, 1);
    fixedio::putField<int16_t>(b, 102, 8);
    fixedio::putField<float>(b, 104, static_cast<float>(f.xres));
    fixedio::putField<float>(b, 108, static_cast<float>(f.yres));
    fixedio::putField<float>(b, 112, static_cast<float>(f.zres));
    fixedio::putField<float>(b, 116, static_cast<float>(f.interval));
    fixedio::putField<int16_t>(b, 128, 255);
    fixedio::putField<int16_t>(b, 130, 0);
    fixedio::putField<int16_t>(b, 136, 1);
    b[176] = f.axis;
    // A zero first byte leaves the units text empty.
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
    // Only the first letter decides; a null or empty name means depth. "Time" at 0.5 gives
    // interval 0.5 and z resolution 1.
    const char first = name ? name[0] : 0;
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
