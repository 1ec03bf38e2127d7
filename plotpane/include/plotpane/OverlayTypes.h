// The kinds of overlay objects, their editing flags, hit flags, handle
// modes and the font record they carry.
#pragma once

#include <cstdint>
#include <string>

enum ZQOverlayType : std::uint8_t {
    otNone = 0,
    otPoint = 1,
    otLine = 2,
    otRectangle = 3,
    otEllipse = 4,
    otPolygon = 5,
    otPolyLine = 6,
    otText = 20,
    otScaleBar = 21,
    otScaleLine = 22,
    otStamp = 23,
};

// Flags of ZQOverlayMouseAction.
using ZQOverlayMouseAction = std::uint8_t;
inline constexpr ZQOverlayMouseAction maNoDelete = 0x01;
inline constexpr ZQOverlayMouseAction maFixedPosition = 0x02;
inline constexpr ZQOverlayMouseAction maNoHandles = 0x04;
inline constexpr ZQOverlayMouseAction maFreeMove = 0x10;

// Flags IsInRegion reports.
inline constexpr int hitLeft = 0x01; // or the first point of a line
inline constexpr int hitTop = 0x02;
inline constexpr int hitRight = 0x04; // or the second point of a line
inline constexpr int hitBottom = 0x08;
inline constexpr int hitBody = 0x80;

// Opposite edges of a rectangle-like object stay this far apart while a
// handle is dragged.
inline constexpr int MinRegionSize = 2;

// A font as the objects and their files keep it; drawing turns it into a
// toolkit font. Style letters: bold, italic, underline, strike-out.
struct OverlayFontRecord {
    std::string Name;
    int Charset = 0;
    int Height = 0;
    int Pitch = 0;
    int Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const OverlayFontRecord&) const = default;
};

// The pointer shapes of the tools.
enum TCursor : int {
    crArrow = -2,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crHandPoint = -21,
    crSizeAll = -22,
};
