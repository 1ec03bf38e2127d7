// Pictures of our own windows and device contexts as 24-bit DIBs. Only
// what this process paints can be read: a registered widget (grabbed as it
// paints itself) or a device context painting on an image or a widget.
// Foreign windows and the screen cannot be read here.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace rasterkit {

// The top left width x height pixels of the window's client area, or of
// the context's picture, in a new 24-bit DIB (biSizeImage 0); pixels past
// the picture stay black. 0 for a size below 1, a handle that reaches no
// picture of ours, or no memory.
HGLOBAL CaptureWindow(int width, int height, HWND window);
HGLOBAL CaptureDeviceContext(int width, int height, HDC dc);

} // namespace rasterkit
