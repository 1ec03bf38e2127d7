// The BioRad PIC file layout: a 76-byte header, the planes (8 or 16 bits
// per sample, rows from the top) and, when the header says so, 96-byte
// note records behind the image data.
#pragma once

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace imgio {

#pragma pack(push, 1)
struct PIC_HEADER {
    int16_t nx;
    int16_t ny;
    int16_t npic;
    int16_t ramp1_min;
    int16_t ramp1_max;
    int32_t notes;
    int16_t byte_format;
    int16_t n;
    char name[32];
    int16_t merged;
    uint16_t colour1;
    uint16_t file_id;
    int16_t ramp2_min;
    int16_t ramp2_max;
    uint16_t colour2;
    int16_t edited;
    int16_t lens;
    float mag_factor;
    uint16_t dummy[3];
};

struct PIC_NOTE {
    int16_t level;
    int32_t next;
    int16_t num;
    int16_t status;
    int16_t type;
    int16_t x;
    int16_t y;
    char text[80];
};
#pragma pack(pop)

static_assert(sizeof(PIC_HEADER) == 76 && offsetof(PIC_HEADER, notes) == 10 &&
                  offsetof(PIC_HEADER, file_id) == 54 && offsetof(PIC_HEADER, lens) == 64 &&
                  offsetof(PIC_HEADER, mag_factor) == 66,
              "PIC header layout");
static_assert(sizeof(PIC_NOTE) == 96 && offsetof(PIC_NOTE, type) == 10 &&
                  offsetof(PIC_NOTE, text) == 16,
              "PIC note layout");

constexpr uint16_t kPicFileId = 12345;
constexpr int16_t kPicVariableNote = 20;

// The sizes as the exported readers take them (unsigned 16-bit words).
struct PicGeometry {
    uint32_t width = 0, height = 0, planes = 0;
    uint32_t bytesPerSample = 1;
    uint64_t planeBytes() const { return uint64_t{width} * height * bytesPerSample; }
};
PicGeometry picGeometry(const PIC_HEADER& h);

// x and y resolution from lens and magnification; nothing when their
// product gives no finite resolution.
std::optional<double> picResolution(const PIC_HEADER& h);

// What an "AXIS_" note sets: dimension (0..2), origin and step.
struct PicAxis {
    int32_t dim = 0;
    double origin = 0, step = 0;
};
// The calibration of a variable note whose text is "AXIS_n type origin
// step ..." for axes 2 to 4 of type 1 (distance); nothing otherwise.
std::optional<PicAxis> picParseAxisNote(const PIC_NOTE& note);

// The LUT of the exported readers: the grey ramp, with entry 1 red when
// the file name begins with "b" or "B".
void picLut(const char* path, RGBQUAD* lut);

} // namespace imgio
