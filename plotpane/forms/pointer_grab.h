// What a pointer-tool press on an overlay object grabs, from the object's
// hit flags (0x01 left, 0x02 top, 0x04 right, 0x08 bottom, 0x80 body), and
// the toolkit's pointer shape for each of the tools' cursors.
#pragma once

#include <Qt>

#include <optional>

#include "plotpane/OverlayTypes.h"

namespace plotpane {

struct PointerGrab {
    int action;
    // The handle TranslatePoints is given while the grab is dragged.
    int handle;
    int cursor;
};

// The body counts only alone; edge flags win over it. Nothing for other
// combinations.
inline std::optional<PointerGrab> PointerGrabOf(int flags) {
    if (flags == 0x80)
        return PointerGrab{2, 0, crHandPoint};
    switch (flags & 0x7F) {
    case 0x03:
        return PointerGrab{3, 1, crSizeNWSE};
    case 0x02:
        return PointerGrab{4, 2, crSizeNS};
    case 0x06:
        return PointerGrab{5, 3, crSizeNESW};
    case 0x04:
        return PointerGrab{6, 4, crSizeWE};
    case 0x0C:
        return PointerGrab{7, 5, crSizeNWSE};
    case 0x08:
        return PointerGrab{8, 6, crSizeNS};
    case 0x09:
        return PointerGrab{9, 7, crSizeNESW};
    case 0x01:
        return PointerGrab{10, 8, crSizeWE};
    default:
        return std::nullopt;
    }
}

inline Qt::CursorShape CursorShapeOf(int cursor) {
    switch (cursor) {
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace plotpane
