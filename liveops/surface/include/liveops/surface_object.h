// The drawing-surface interface (liveops/draw_surface.h) over one of the
// image views' pixel surfaces (platform::Surface), for clients that hand a
// surface to IImageOp::Blt. Its pixels are 32 bits, blue, green, red and an
// unused byte; its device contexts are 32 bits deep.
#pragma once

#include "liveops/draw_surface.h"
#include "platform/surface.h"

namespace liveops {

// A new object (one reference) over the surface, which must outlive it.
IDirectDrawSurface* NewSurfaceObject(platform::Surface& surface);

} // namespace liveops
