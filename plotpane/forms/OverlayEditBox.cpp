// The overlay view's side of its region editor and tool bar: showing the
// editor (also at the text tool's message) and the overlay's visibility,
// which the tool bar follows.
#include <QCursor>

#include "platform/cursor.h"
#include "plotpane/ImageToolBar.h"
#include "plotpane/ZQImageViewWithOverlay.h"

void TZQImageViewWithOverlay::ShowEditBox(int x, int y) {
    if (Tfrm_ImageToolBar* bar = ImageToolBar())
        bar->ShowEditBox(x, y);
}

void TZQImageViewWithOverlay::WMEditRegion() {
    // A position this process set wins over the platform's, which the
    // offscreen platform never moves.
    POINT at{};
    if (!GetCursorPos(&at)) {
        const QPoint pointer = QCursor::pos();
        at = POINT{pointer.x(), pointer.y()};
    }
    ShowEditBox(at.x, at.y);
}

void TZQImageViewWithOverlay::SetOverlayVisible(bool visible) {
    TZQImageView::SetOverlayVisible(visible);
    if (Tfrm_ImageToolBar* bar = ImageToolBar())
        bar->CheckSelection(msPointer, visible);
    NeedFullPaint();
}
