// The exports take sizes and coordinates as 16-bit values: the low half of
// each 32-bit argument, sign-extended.
#pragma once

#include <cstdint>

namespace rasterkit {

constexpr int ShortArg(std::int32_t argument) {
    return std::int16_t(std::uint16_t(std::uint32_t(argument) & 0xFFFFu));
}

} // namespace rasterkit
