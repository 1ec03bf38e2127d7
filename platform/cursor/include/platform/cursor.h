// The pointer position and its confinement. No desktop here confines the pointer to a screen
// rectangle for a program (Wayland and the offscreen platform have no such
// service, X11 only confines to a window), so ClipCursor keeps the
// rectangle for this process, for our own widgets to honour by passing the
// pointer positions they act on through ConfineCursorPoint.
#pragma once

#include "platform/platform_export.h"

#include <vector>

#include "platform/wintypes.h"

extern "C" {

// Confines the cursor to the rectangle (screen coordinates, right and
// bottom excluded); null lifts the confinement. Always TRUE.
TARVINE_PLATFORM_EXPORT BOOL ClipCursor(const RECT* rect);
// The confining rectangle; FALSE (out untouched) when none is set or out
// is null.
TARVINE_PLATFORM_EXPORT BOOL GetClipCursor(RECT* out);

// Moves the pointer to the screen point, kept inside the confining
// rectangle. No platform here lets a program move the pointer (the
// offscreen one has none), so the position is kept for this process and
// every move is recorded for those who follow it. Always TRUE.
TARVINE_PLATFORM_EXPORT BOOL SetCursorPos(int x, int y);
// The last position set; FALSE (out untouched) before any move.
TARVINE_PLATFORM_EXPORT BOOL GetCursorPos(POINT* out);

} // extern "C"

namespace TARVINE_PLATFORM_EXPORT platform {

// The point moved to the nearest point inside the confining rectangle, or
// the point itself when no confinement is set.
POINT ConfineCursorPoint(POINT point);

// The moves SetCursorPos made since the last call, oldest first.
std::vector<POINT> TakeCursorMoves();

} // namespace platform
