// The viewers' window classes: the 3-D viewer's frame and image view, the
// orthogonal viewer's frame and view, and the orientation cube. A frame
// makes its viewer's state block when it is made and frees it when it is
// destroyed; its view, made through the view's class with the block as
// parameter, shares it.
#pragma once

#include "cube_window.h"
#include "ortho_frame.h"
#include "tsn_frame.h"

namespace volrender {

// Registers the five window classes (the 3-D pair, the orthogonal pair, the
// cube; a view only when its frame was); the number registered.
int RegisterViewerClasses();

} // namespace volrender
