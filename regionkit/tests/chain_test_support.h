// Reading chain blocks back in tests.
#pragma once

#include "platform/global_memory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace regiontest {

// Copies the whole block, including whatever GlobalSize counts beyond the last code. A block that
// can't be locked gives zeros of that size.
inline std::vector<std::uint8_t> Bytes(std::uint32_t chain) {
    std::vector<std::uint8_t> out(GlobalSize(chain));
    const void* p = GlobalLock(chain);
    if (p && !out.empty())
        std::memcpy(out.data(), p, out.size());
    GlobalUnlock(chain);
    return out;
}

// Header {0, x, y}, then codes, then 13.
inline std::vector<std::uint8_t> Segment(std::int32_t x, std::int32_t y,
                                         const std::vector<std::uint8_t>& codes) {
    // Room for the three 32-bit header values, copied in the machine's byte order.
    std::vector<std::uint8_t> s(12);
    s.reserve(12 + codes.size() + 1);
    const std::int32_t h[3] = {0, x, y};
    std::memcpy(s.data(), h, 12);
    s.insert(s.end(), codes.begin(), codes.end());
    // Added even without codes, so an empty segment is 13 bytes long.
    s.push_back(13);
    return s;
}

inline std::vector<std::uint8_t> Repeat(std::uint8_t code, std::size_t n) {
    return std::vector<std::uint8_t>(n, code);
}

} // namespace regiontest
