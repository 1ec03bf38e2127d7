// The overlay view's mouse tools by number, as the view, its tool bar and
// hosts exchange them.
#pragma once

#include <cstdint>

// The mouse tools; bit 0x80 (msAutoZoom) asks for automatic zoom too.
using ZQOverlayMouseSelection = std::uint8_t;
enum : ZQOverlayMouseSelection {
    msPointer = 0,
    msZoom = 1,
    msPoint = 2,
    msLine = 3,
    msRectangle = 4,
    msEllipse = 5,
    msPolygon = 6,
    msFreeHand = 7,
    msPolyLine = 8,
    msFreeHandPolyLine = 9,
    msZoomOut = 10,
    msText = 20,
    msScaleBar = 21,
    msScaleLine = 22,
    msStamp = 23,
    msMovePointer = 40,
    msAutoZoom = 0x80,
};
