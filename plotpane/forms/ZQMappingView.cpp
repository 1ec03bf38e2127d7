/*
 * An overlay view whose zoom press can be handed to the owner instead of zooming the view itself.
 * With OnMappingZoom set, a press reports the image point and a step of 1, or -1 for the right
 * button; otherwise the inherited zoom runs.
 */
#include "plotpane/ZQMappingView.h"

TZQMappingView::TZQMappingView(QWidget* owner) : TZQImageViewWithOverlay(owner) {}

TZQMappingView::~TZQMappingView() = default;

bool TZQMappingView::SetMouseSelectionToZoom() {
    if (!OverlayVisible() || FDrawing)
        return false;
    // The handlers are called on this object, so the derived press may
    // stand in the base's table.
    FToolMouseDown = static_cast<MouseButtonHandler>(&TZQMappingView::ZoomMouseDown);
    FToolMouseMove = &TZQImageViewWithOverlay::ZoomMouseMove;
    FToolMouseUp = &TZQImageViewWithOverlay::ZoomMouseUp;
    FToolDblClick = &TZQImageViewWithOverlay::ZoomDblClick;
    return true;
}

void TZQMappingView::ZoomMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!OnMappingZoom) {
        TZQImageViewWithOverlay::ZoomMouseDown(button, shift, x, y);
        return;
    }
    // Copies, because TranslateImagePoint turns control coordinates into image coordinates in
    // place.
    int px = x, py = y;
    TranslateImagePoint(&px, &py);
    OnMappingZoom(this, button == Qt::RightButton ? -1 : 1, px, py);
}
