// Where a new window of the main window's MDI area opens: inside the part of
// the area the user sees, and a chart large enough to read. Windows already
// open keep their places and states.
#pragma once

#include <QRect>
#include <QSize>

class QMdiSubWindow;

namespace window_placement {

// The plot area a chart opens with where the main window leaves room.
inline constexpr QSize kReadablePlot{640, 400};

// The frame size that gives a plot of the given size at least
// kReadablePlot, never smaller than the frame and never larger than the
// area.
QSize ReadableFrameSize(QSize frame, QSize plot, QSize area);

// The size a database window opens with in an area of the given size.
QSize DatabaseFrameSize(QSize area);

// The frame moved (and shrunk where it must be) to lie inside an area of
// the given size with its top-left corner at the origin.
QRect InsideArea(QRect frame, QSize area);

// Sizes and places the frame when it is first shown, after its opener has
// given it the size it asks for; a frame shown maximised is left alone. A
// chart is the frame's widget with a child named "DBChart1".
void PlaceWhenShown(QMdiSubWindow* frame);

} // namespace window_placement
