/*
 * Computes a built-in table on demand: the name's position in kBuiltinNames selects a rule in
 * entryOf, which gives the colour of one grey level, and builtinLut runs that rule over the 256
 * levels. Nothing is cached or shared, so a call builds a fresh table. The order of the name list
 * and the case numbers in entryOf must change together.
 */
#include "builtin_luts.h"

#include <algorithm>

namespace palettes {

namespace {

struct Rgb {
    int r, g, b;
};

// Multiplying before dividing keeps the fraction until the last step. Entry 24 gives red 191 + 1 *
// 64 / 25 = 193, and entry 25 starts the next piece at 26 * 191 / 26 = 191.
Rgb bandit(int i) {
    if (i <= 24)
        return {191 + (25 - i) * 64 / 25, 0, 255};
    if (i <= 50)
        return {(51 - i) * 191 / 26, 0, 255};
    if (i <= 75)
        return {0, (i - 51) * 191 / 25, 255};
    if (i <= 101)
        return {0, 191 + (i - 76) * 64 / 26, 255};
    if (i <= 126)
        return {0, 255, 191 + (127 - i) * 64 / 25};
    if (i <= 152)
        return {0, 255, (153 - i) * 191 / 26};
    if (i <= 177)
        return {(i - 153) * 191 / 26, 255, 0};
    if (i <= 203)
        return {191 + (i - 178) * 64 / 26, 255, 0};
    if (i <= 228)
        return {255, 191 + (229 - i) * 64 / 25, 0};
    return {255, (255 - i) * 191 / 26, 0};
}

Rgb furnace(int i) {
    if (i <= 63)
        return {4 * i, 2 * i, 0};
    if (i <= 127)
        return {255, 2 * i, 0};
    // Stops at 254, where blue is 252; entry 255 would get 254 from this rule, so it has its own
    // return for full white.
    if (i <= 254)
        return {255, 255, 2 * (i - 128)};
    return {255, 255, 255};
}

Rgb binary(int i) {
    static constexpr Rgb colours[8] = {{255, 128, 0}, {255, 255, 0}, {255, 0, 255}, {0, 255, 0},
                                       {255, 0, 0},   {0, 0, 255},   {0, 255, 255}, {0, 127, 255}};
    // Entry 0 is black, so colours[0] first shows at entry 8.
    return i == 0 ? Rgb{0, 0, 0} : colours[i % 8];
}

Rgb entryOf(std::size_t table, int i) {
    switch (table) {
    case 0:
        return {i, i, i};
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
        return bandit(i);
    case 7:
        return furnace(i);
    default:
        return binary(i);
    }
}

} // namespace

bool isReservedName(std::string_view name) {
    return std::find(kBuiltinNames.begin(), kBuiltinNames.end(), name) != kBuiltinNames.end();
}

std::optional<MM_LUT> builtinLut(std::string_view name) {
    const auto at = std::find(kBuiltinNames.begin(), kBuiltinNames.end(), name);
    if (at == kBuiltinNames.end())
        return std::nullopt;
    const auto table = std::size_t(at - kBuiltinNames.begin());
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i) {
        const Rgb c = entryOf(table, i);
        // RGBQUAD holds blue first, the reverse of Rgb.
        lut.Entry[i] = {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), 0};
    }
    return lut;
}

MM_LUT greyLut() {
    // The unchecked dereference relies on "Grey" staying in kBuiltinNames.
    return *builtinLut("Grey");
}

} // namespace palettes
