/* The fixed-width integer types of the desktop API that ported code is
 * written against. Handles are 32-bit values; message parameters and results
 * are pointer-wide so that a message can carry an address within the process.
 * Plain C as well as C++: the libraries' C interfaces use these types. */
#pragma once

#include "platform/platform_export.h"

#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef int32_t BOOL;

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef uint32_t HWND;

/* The rectangle and point every drawing, region and window stand-in shares. */
typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct POINT {
    LONG x;
    LONG y;
} POINT;

#ifdef __cplusplus
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);
#endif
