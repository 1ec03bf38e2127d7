/*
 * Converts between 16-bit LUT triplets and the byte tables of the image store, the LUT file and
 * bitmaps, colour by colour because RGBQUAD puts blue first.
 */
#include "lut_tables.h"

namespace rasterkit {

bool ReadIntLut(MM_IMAGE_HANDLE image, LUT_INT16_RGB& out) {
    MM_LUT lut{};
    if (MM_GetLUT(image, lut.Entry) == nullptr)
        return false;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = lut.Entry[i];
        out.Entry[i] = {std::int16_t(q.rgbRed), std::int16_t(q.rgbGreen), std::int16_t(q.rgbBlue)};
    }
    return true;
}

std::int32_t WriteIntLut(MM_IMAGE_HANDLE image, const LUT_INT16_RGB& lut) {
    MM_LUT table{};
    ToColourTable(lut, table.Entry);
    return MM_SetLUT(image, table.Entry);
}

LUT_RGB ToLutRgb(const LUT_INT16_RGB& lut) {
    LUT_RGB out{};
    for (int i = 0; i < 256; ++i) {
        const LUT_INT16_RGB_ENTRY& e = lut.Entry[i];
        out.Entry[i] = {std::uint8_t(e.Red), std::uint8_t(e.Green), std::uint8_t(e.Blue)};
    }
    return out;
}

void ToColourTable(const LUT_INT16_RGB& lut, RGBQUAD* table) {
    for (int i = 0; i < 256; ++i) {
        const LUT_INT16_RGB_ENTRY& e = lut.Entry[i];
        // The casts keep each value modulo 256, with no clamping: 300 becomes 44 and -1 becomes
        // 255. The caller's table must have room for 256 entries.
        table[i] = {std::uint8_t(e.Blue), std::uint8_t(e.Green), std::uint8_t(e.Red), 0};
    }
}

} // namespace rasterkit
