// The fixed-width integer types of the desktop API that ported code is
// written against. Handles are 32-bit values; message parameters and results
// are pointer-wide so that a message can carry an address within the process.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using HWND = std::uint32_t;

// The rectangle and point every drawing, region and window stand-in shares.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
