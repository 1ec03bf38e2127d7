/*
 * Builds 256-entry colour tables by computing each entry from its index with integer arithmetic.
 */
#include "palettes.h"

namespace plotpane {

namespace {

struct Rgb {
    int r, g, b;
};

// The spectrum from magenta through blue, cyan, green and yellow to red,
// with C division and each component kept to its low 8 bits.
Rgb Spectrum(int i) {
    // Products are formed before dividing, since dividing first would lose the fraction. Adjoining
    // segments meet closely: red is 255 at entry 0, 193 at 24, 191 at 25, 7 at 50 and 0 at 51.
    if (i <= 24)
        return {((25 - i) * 64) / 25 + 191, 0, 255};
    if (i <= 50)
        return {(51 - i) * 191 / 26, 0, 255};
    if (i <= 75)
        return {0, (i - 51) * 191 / 25, 255};
    if (i <= 101)
        return {0, ((i - 76) * 64) / 26 + 191, 255};
    if (i <= 126)
        return {0, 255, ((127 - i) * 64) / 25 + 191};
    if (i <= 152)
        return {0, 255, (153 - i) * 191 / 26};
    if (i <= 177)
        return {(i - 153) * 191 / 26, 255, 0};
    if (i <= 203)
        return {((i - 178) * 64) / 26 + 191, 255, 0};
    if (i <= 228)
        return {255, ((229 - i) * 64) / 25 + 191, 0};
    return {255, (255 - i) * 191 / 26, 0};
}

Rgb Heat(int i) {
    // Red climbs four per entry to 252 at 63, then stays at 255 while green goes on from 128 to
    // 254; blue rises only from entry 128.
    if (i < 64)
        return {4 * i, 2 * i, 0};
    if (i < 128)
        return {255, 2 * i, 0};
    return {255, 255, 2 * i - 256};
}

Rgb Entry(int kind, int i) {
    switch (kind) {
    case 1:
        return {255 - i, 255 - i, 255 - i};
    case 2:
        return i == 0 ? Rgb{255, 0, 0} : i == 255 ? Rgb{0, 255, 0} : Rgb{i, i, i};
    case 3:
        return {i, 0, 0};
    case 4:
        return {0, i, 0};
    case 5:
        return {0, 0, i};
    case 6:
        return Spectrum(i);
    case 7:
        return Heat(i);
    default:
        return {i, i, i};
    }
}

} // namespace

void FillPalette(int kind, RGBQUAD out[256]) {
    for (int i = 0; i < 256; ++i) {
        const Rgb c = Entry(kind, i);
        // RGBQUAD stores blue first, hence the reversed order. The formulas stay within 0 to 255
        // for these indices, so the mask changes no value. The caller must supply room for all 256
        // entries.
        out[i] = RGBQUAD{BYTE(c.b & 0xFF), BYTE(c.g & 0xFF), BYTE(c.r & 0xFF), 0};
    }
}

} // namespace plotpane
