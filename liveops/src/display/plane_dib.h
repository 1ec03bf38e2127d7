// Showing a plane on a client's drawing surface: the plane as a packed DIB
// (40-byte header, a 256-entry colour table for the grey and float types or
// three byte masks for reversed 32-bit colour, then the rows from the top
// down, each as wide as the header's width, which is rounded up to 4 pixels
// for 8 and 24 bits), and a DIB drawn through the surface's device context.
#pragma once

#include "imagestore/imagestore.h"
#include "liveops/draw_surface.h"
#include "platform/global_memory.h"

namespace liveops {

// The DIB of the plane at `position` (or of `pixels`, a plane of the image's
// size and type, when given), in the block `previous` when it has the new
// DIB's size and header, else in a new movable zero-filled block
// (`previous` is then freed). 0 on failure, `previous` freed: the leaf
// cannot be had or locked, the type is not shown (1- and 4-bit binary,
// 32- and 64-bit grey, 64-bit float, the 36- and 48-bit colours, complex),
// the display map of a 12-bit, 16-bit or float plane cannot be had, or no
// memory.
HGLOBAL ImagePlaneToDib(MM_IMAGE_HANDLE image, const MM_VECTOR& position, const void* pixels,
                        HGLOBAL previous);

// Draws the `source` rectangle of the DIB into the `destination` rectangle of
// the surface: unscaled when the sizes are equal, else stretched by nearest
// pixel. A null source is the whole DIB, a null destination the whole
// surface. E_FAIL when the DIB cannot be locked or the drawing does not
// draw all the rows asked; the surface's GetDC failure as it is.
HRESULT DibToSurface(IDirectDrawSurface* surface, const RECT* destination, HGLOBAL dib,
                     const RECT* source);

} // namespace liveops
