// The Micro Voxel file layout: a 256-byte header, an optional 768-byte
// colour table (red, green, blue parts), then 8- or 16-bit frames with
// their rows stored bottom-up.
#pragma once

#include "imagestore/imagestore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace imgio {

constexpr size_t kMvxHeaderSize = 256;
constexpr size_t kMvxColourTableSize = 768;
constexpr int16_t kMvxMagic = 30000;
constexpr uint8_t kMvxAxisDepth = 0;
constexpr uint8_t kMvxAxisAnimation = 1;
constexpr uint8_t kMvxAxisTime = 6;

struct MvxHeader {
    int16_t magic = 0;
    int32_t width = 0, height = 0, frames = 0; // signed words, may be 0 or negative
    int16_t bits = 0;
    float xres = 0, yres = 0, zres = 0, interval = 0;
    int16_t displayMax = 0, displayMin = 0;
    bool hasColourTable = false;
    uint8_t axis = 0;
    std::string units;

    uint32_t bytesPerPixel() const { return bits == 16 ? 2 : 1; }
    uint64_t frameBytes() const {
        return uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height) *
               bytesPerPixel();
    }
};

MvxHeader mvxParseHeader(const uint8_t* bytes);

// True when a file of fileBytes holds the first row of the header's first
// frame, after the colour table when there is one.
bool mvxDataFits(const MvxHeader& h, uint64_t fileBytes);

// The LUT of a colour table (entry i: red[i], green[i], blue[i]).
void mvxLutFromTable(const uint8_t* table, RGBQUAD* lut);

// The header and colour table the writers put in front of the frames:
// 8 bits, range 0..255, the LUT as colour table.
struct MvxWriteFields {
    uint32_t width = 0, height = 0, frames = 0;
    double xres = 0, yres = 0, zres = 1.0, interval = 1.0;
    uint8_t axis = 0;
};
std::array<uint8_t, kMvxHeaderSize> mvxBuildHeader(const MvxWriteFields& f);
std::array<uint8_t, kMvxColourTableSize> mvxBuildColourTable(const RGBQUAD* lut);

// z resolution, interval and axis code from the name and resolution of a
// file's stack dimension.
void mvxAxisFromDimension(const char* name, double resolution, MvxWriteFields& f);

} // namespace imgio
