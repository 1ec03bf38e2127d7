// TZQMappingView: the overlay view whose own zoom tool tells the host which
// image pixel was clicked, and in which direction, in place of zooming.
// Without a host listening the tool zooms as the overlay view's does. The
// tool choice by number (SetMouseSelection(msZoom), as the tool bar makes
// it) still gives the ordinary zoom tool; only SetMouseSelectionToZoom of
// this class installs the mapping one.
#pragma once

#include <functional>

#include "plotpane/ZQImageViewWithOverlay.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class PLOTPANE_EXPORT TZQMappingView : public TZQImageViewWithOverlay {
    Q_OBJECT

public:
    // Direction -1 for the right button, +1 for any other; (x, y) the image
    // point under the mouse, also when it lies outside the image. The
    // result is not used.
    using MappingZoomEvent =
        std::function<bool(TZQMappingView* sender, int zoomDirection, int x, int y)>;

    explicit TZQMappingView(QWidget* owner = nullptr);
    ~TZQMappingView() override;

    // Refused (false, nothing changed) while the overlay is hidden or a
    // shape is being drawn.
    bool SetMouseSelectionToZoom();
    void ZoomMouseDown(TMouseButton button, TShiftState shift, int x, int y);

    MappingZoomEvent OnMappingZoom;
};
