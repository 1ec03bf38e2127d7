// A window shown maximised takes its screen's available area itself where
// nothing maximises it: on an X display without a window manager (a virtual
// display) the request to maximise goes unanswered and the window would
// keep its design size.
#pragma once

class QWidget;

// Call before the window is shown maximised. When it is first exposed and
// its frame does not cover its screen's available area, it is given that
// area; a window that a window manager has maximised is left alone.
void FillScreenWhereNotMaximised(QWidget* window);
