// The nine built-in tables, computed from fixed rules with integer
// division, and the reserved-name test (exact case).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "imagestore/images.h"

namespace palettes {

inline constexpr std::array<std::string_view, 9> kBuiltinNames = {
    "Grey", "Negative", "Camera", "Red", "Green", "Blue", "Bandit", "Furnace", "Binary"};

bool isReservedName(std::string_view name);

// The table of a built-in name, every reserved byte 0; nothing for any
// other name.
std::optional<MM_LUT> builtinLut(std::string_view name);

MM_LUT greyLut();

} // namespace palettes
