// Painting the orthogonal view: background around and between the panes,
// the three pane images stretched (nearest neighbour) from the view bitmap
// within the section box, the yellow section outlines, the dotted XOR
// cross-hair and the record markers.
#pragma once

#include <QPainter>

#include "ortho/ortho_viewer.h"

namespace volrender {

inline constexpr QRgb kOrthoBackground = qRgb(64, 112, 160);
inline constexpr QRgb kOrthoCrossHair = qRgb(170, 170, 0);

// Paints a client area of clientWidth x clientHeight; the geometry's pane
// sizes and section are brought up to date first.
void PaintOrthoView(QPainter& painter, OrthoViewer& v, int clientWidth, int clientHeight);

} // namespace volrender
