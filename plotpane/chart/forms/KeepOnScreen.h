// Moves a window placed at (left, top) back onto the work area of the
// screen nearest that point, keeping at least 100 pixels of it there.
#pragma once

class QWidget;

namespace plotpane {
void KeepWindowOnScreen(QWidget* window, int top, int left);
}
