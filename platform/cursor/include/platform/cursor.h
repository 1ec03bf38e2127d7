// Cursor confinement. No desktop here confines the pointer to a screen
// rectangle for a program (Wayland and the offscreen platform have no such
// service, X11 only confines to a window), so ClipCursor keeps the
// rectangle for this process, for our own widgets to honour by passing the
// pointer positions they act on through ConfineCursorPoint.
#pragma once

#include "platform/wintypes.h"

extern "C" {

// Confines the cursor to the rectangle (screen coordinates, right and
// bottom excluded); null lifts the confinement. Always TRUE.
TARVINE_PLATFORM_EXPORT BOOL ClipCursor(const RECT* rect);
// The confining rectangle; FALSE (out untouched) when none is set or out
// is null.
TARVINE_PLATFORM_EXPORT BOOL GetClipCursor(RECT* out);

} // extern "C"

namespace TARVINE_PLATFORM_EXPORT platform {

// The point moved to the nearest point inside the confining rectangle, or
// the point itself when no confinement is set.
POINT ConfineCursorPoint(POINT point);

} // namespace platform
