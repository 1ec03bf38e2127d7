// BioRad PIC headers, calibration notes and LUT.
#include "biorad_pic_format.h"

#include "last_error.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace imgio {

// Decodes PIC header fields and note records into values for the readers, and keeps no state
// between calls. Sizes pass through uint16_t before they widen, so a stored -1 becomes 65535 and
// not a huge 32-bit number.
PicGeometry picGeometry(const PIC_HEADER& h) {
    PicGeometry g;
    g.width = static_cast<uint16_t>(h.nx);
    g.height = static_cast<uint16_t>(h.ny);
    g.planes = static_cast<uint16_t>(h.npic);
    g.bytesPerSample = h.byte_format != 0 ? 1 : 2;
    return g;
}

std::optional<double> picResolution(const PIC_HEADER& h) {
    // Lens 40 with factor 0.5 gives 16.5 / 20 = 0.825. A product of 0 divides to infinity, which
    // the finite test turns into nothing.
    const double resolution = 16.5 / (double(h.lens) * double(h.mag_factor));
    if (!std::isfinite(resolution))
        return std::nullopt;
    return resolution;
}

std::optional<PicAxis> picParseAxisNote(const PIC_NOTE& note) {
    if (note.type != kPicVariableNote)
        return std::nullopt;
    // The text may fill all 80 bytes without a terminator; the copy supplies the one strtol and
    // strtod need.
    const std::string text(note.text, strnlen(note.text, sizeof note.text));
    if (text.compare(0, 5, "AXIS_") != 0)
        return std::nullopt;
    const char* p = text.c_str() + 5;
    char* end = nullptr;
    const long axis = std::strtol(p, &end, 0);
    if (end == p)
        return std::nullopt;
    p = end;
    while (*p == ' ' || *p == '=')
        ++p;
    // Only the low byte of the type counts, so 257 (0x101) passes as 1.
    const long type = std::strtol(p, &end, 0);
    if (end == p || (type & 0xFF) != 1)
        return std::nullopt;
    p = end;
    PicAxis a;
    a.origin = std::strtod(p, &end);
    if (end == p)
        return std::nullopt;
    p = end;
    a.step = std::strtod(p, &end);
    if (end == p || axis < 2 || axis > 4)
        return std::nullopt;
    // "AXIS_4 1 0 0.5" gives dimension 2, origin 0 and step 0.5.
    a.dim = static_cast<int32_t>(axis - 2);
    return a;
}

void picLut(const char* path, RGBQUAD* lut) {
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        lut[i] = {v, v, v, 0};
    }
    const std::string_view name = fileNamePart(path ? path : "");
    if (!name.empty() && (name[0] == 'b' || name[0] == 'B'))
        lut[1].rgbRed = 255;
}

} // namespace imgio
