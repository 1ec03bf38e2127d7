/*
 * Adds mouse tools and region overlays to the RT view. MouseDown, MouseMove, MouseUp and DblClick
 * call through four member pointers, which together make up the current tool. Tools turn control
 * positions into image points and share FBand as the anchor or rubber band and FDrawing as the
 * sign of a drag in progress. Finished regions live in the overlay handler, and UpdateOverlays
 * draws them on the base's overlay surface whenever the base calls OnUpdateOverlay.
 */
#include "plotpane/ZQRTImageViewWithOverlay.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "imagestore/images.h"
#include "overlay_tool_steps.h"
#include "pixel_readout.h"
#include "platform/gdi.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "pointer_grab.h"

namespace {

using RTView = TZQRTImageViewWithOverlay;

// Rubber bands narrower or lower than this make no region.
constexpr int kSmallestBandRegion = 10;

// The pointer tool's grab; other combinations grab nothing.
plotpane::PointerGrab GrabOf(int flags) {
    // The fallback has action 0 and the arrow, so callers can test the action without checking for
    // a missing value.
    return plotpane::PointerGrabOf(flags).value_or(plotpane::PointerGrab{0, 0, crArrow});
}

} // namespace

// Starts with the pointer tool. Renderer_ is a second view that is used just to draw region
// objects.
RTView::TZQRTImageViewWithOverlay(QWidget* owner)
    : TZQRTImageView(owner), FOverlayHandler(std::make_unique<TTarvineOverlayHandler>()),
      Renderer_(std::make_unique<TZQImageViewWithOverlay>()) {
    FToolMouseDown = &RTView::StandardPointerMouseDown;
    FToolMouseMove = &RTView::StandardPointerMouseMove;
    FToolMouseUp = &RTView::StandardPointerMouseUp;
    FToolDblClick = &RTView::StandardPointerDblClick;
    OnUpdateOverlay = [this](TZQRTImageView* sender) { UpdateOverlays(sender); };
    SetOverlayVisible(true);
    // Without tracking, moves would arrive only while a button is down, and neither the pixel
    // readout nor the cursor over a region would follow the pointer.
    setMouseTracking(true);
}

RTView::~TZQRTImageViewWithOverlay() = default;

// Like the other selectors, it passes a full set of four handlers, so that press, move, release
// and double click belong to the same tool.
bool RTView::SetMouseSelectionToPointer() {
    return plotpane::ChooseTool(*this, false, &RTView::StandardPointerMouseDown,
                                &RTView::StandardPointerMouseMove, &RTView::StandardPointerMouseUp,
                                &RTView::StandardPointerDblClick);
}

bool RTView::SetMouseSelectionToRectangle() {
    return plotpane::ChooseTool(*this, true, &RTView::RectangleMouseDown,
                                &RTView::RectangleMouseMove, &RTView::RectangleMouseUp,
                                &RTView::RectangleDblClick);
}

bool RTView::SetMouseSelectionToEllipse() {
    return plotpane::ChooseTool(*this, true, &RTView::EllipseMouseDown, &RTView::EllipseMouseMove,
                                &RTView::EllipseMouseUp, &RTView::EllipseDblClick);
}

bool RTView::SetMouseSelectionToPolygon() {
    return plotpane::ChooseTool(*this, true, &RTView::PolygonMouseDown, &RTView::PolygonMouseMove,
                                &RTView::PolygonMouseUp, &RTView::PolygonDblClick);
}

bool RTView::SetMouseSelectionToZoom() {
    return plotpane::ChooseTool(*this, true, &RTView::ZoomMouseDown, &RTView::ZoomMouseMove,
                                &RTView::ZoomMouseUp, &RTView::ZoomDblClick);
}

void RTView::NoMouseButton(TMouseButton, TShiftState, int, int) {}
void RTView::NoMouseMove(TShiftState, int, int) {}

// Runs as the OnUpdateOverlay callback and may be called before there is a surface. The handler
// redraws first, then each region in its list is drawn on top.
void RTView::UpdateOverlays(TZQRTImageView*) {
    platform::Surface* surface = GetOverlay();
    FOverlayHandler->RedrawOverlays(surface);
    if (surface == nullptr || FOverlayHandler->FirstRegion == nullptr)
        return;
    // The early returns come before this or when it fails, so a device context that was obtained
    // is always given back below.
    const HDC dc = surface->GetDC();
    if (dc == 0)
        return;
    for (TTarvineOverlayObject* o = FOverlayHandler->FirstRegion; o != nullptr;
         o = o->GetNextRegion())
        Renderer_->RenderObject(dc, o);
    surface->ReleaseDC(dc);
}

// Clears the overlay surface, and the callback inside InitialiseOverlay then draws the regions
// again through UpdateOverlays. It doesn't ask for a paint; callers do that.
void RTView::RedrawRegions() {
    InitialiseOverlay(GetOverlay(), int(ImageWidth()), int(ImageHeight()));
}

// Draws a shape by inverting what is there, so drawing it a second time with the same rectangle
// removes it. That lets a rubber band move without redrawing the regions beneath it.
void RTView::DrawOverlayObject(const RECT* rect, int shape, bool refresh) {
    platform::Surface* surface = GetOverlay();
    if (surface == nullptr)
        return;
    const HDC dc = surface->GetDC();
    QPainter* painter = dc != 0 ? platform::PainterOfDC(dc) : nullptr;
    if (painter == nullptr) {
        if (dc != 0)
            surface->ReleaseDC(dc);
        return;
    }
    // The painter belongs to the device context, so its settings are put back before the context
    // is released.
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->setPen(QPen(Qt::black, 0));
    painter->setBrush(Qt::NoBrush);
    const RECT& r = *rect;
    if (shape == bsRectangle) {
        const QPoint corners[] = {
            {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        painter->drawPolygon(corners, 4);
    } else if (shape == bsEllipse) {
        // QRect includes both corner points, while the right and bottom of a RECT lie outside it.
        // With left 10 and right 20 the second corner is 19, which gives the width of 10.
        painter->drawEllipse(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
    } else if (shape == bsLine) {
        painter->drawLine(r.left, r.top, r.right, r.bottom);
    }
    painter->restore();
    surface->ReleaseDC(dc);
    if (refresh)
        update();
}

// Undoes the placement on the control, then the zoom, then the scroll. With zoom 1 the scale is 2:
// for x 30, DestRect.left 10 and SourceRect.left 40, the result is (30 - 10) / 2 + 40 = 50.
void RTView::TranslateImagePoint(int* x, int* y) {
    const double s = std::pow(2.0, double(ImageZoomFactor()));
    *x = int(double(*x - DestRect.left) / s) + SourceRect.left;
    *y = int(double(*y - DestRect.top) / s) + SourceRect.top;
}

POINT RTView::ImagePoint(int x, int y) {
    TranslateImagePoint(&x, &y);
    return POINT{x, y};
}

void RTView::SetToolCursor(int cursor) {
    ToolCursor_ = cursor;
    setCursor(plotpane::CursorShapeOf(cursor));
}

// Tests against DestRect, with right and bottom excluded, while x and y are still control
// coordinates; the translation has to come after.
bool RTView::GetPixelString(int x, int y, std::string* text) {
    if (x < DestRect.left || x >= DestRect.right || y < DestRect.top || y >= DestRect.bottom ||
        MMImage() == 0)
        return false;
    TranslateImagePoint(&x, &y);
    const plotpane::PlaneReadout readout =
        plotpane::ReadPlanePixel(MM_IMAGE_HANDLE(MMImage()), ViewPosition, x, y);
    // The result tells whether the pixel was read. It can be true with text unchanged, and text
    // may be null if only that answer is wanted.
    if (readout.read && readout.text && text != nullptr)
        *text = *readout.text;
    return readout.read;
}

bool RTView::DoPixelString(TShiftState shift, int x, int y) {
    return plotpane::ReportPointerPoint(*this, shift, x, y);
}

void RTView::mousePressEvent(QMouseEvent* event) {
    plotpane::PassMousePress(*this, *event);
}

void RTView::mouseMoveEvent(QMouseEvent* event) {
    plotpane::PassMouseMove(*this, *event);
}

void RTView::mouseReleaseEvent(QMouseEvent* event) {
    plotpane::PassMouseRelease(*this, *event);
}

void RTView::mouseDoubleClickEvent(QMouseEvent* event) {
    TZQRTImageView::mouseDoubleClickEvent(event);
    DblClick();
}

// Without an image there are no image points, so tools don't get presses, moves or releases.
void RTView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (MMImage() != 0 && FToolMouseDown)
        (this->*FToolMouseDown)(button, shift, x, y);
}

void RTView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (MMImage() != 0 && FToolMouseUp)
        (this->*FToolMouseUp)(button, shift, x, y);
}

void RTView::MouseMove(TShiftState shift, int x, int y) {
    if (MMImage() == 0)
        return;
    // Done ahead of the tool, so the readout works with each of them.
    DoPixelString(shift, x, y);
    if (FToolMouseMove)
        (this->*FToolMouseMove)(shift, x, y);
}

void RTView::DblClick() {
    if (FToolDblClick)
        (this->*FToolDblClick)();
}

// Decides what a drag will do: a region under the point is grabbed, else the overlay image is
// moved if it was hit, else the image is scrolled. A right press starts no drag and only reports
// to the matching event, in control coordinates.
void RTView::StandardPointerMouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (!OverlayVisible())
        return;
    const POINT p = ImagePoint(x, y);
    // The anchor for the drag, in image pixels, which the moves measure from.
    FBand.left = p.x;
    FBand.top = p.y;
    if (FOverlayHandler->SelectRegion(GetOverlay(), p, true) != 0) {
        if (button == Qt::RightButton) {
            if (OnRegionRightMouse)
                OnRegionRightMouse(this, x, y);
            return;
        }
        update();
        FDrawing = true;
        TTarvineOverlayObject* current = FOverlayHandler->CurrentRegion;
        // The part of the region that was hit decides both the cursor and the action that later
        // moves carry out.
        const plotpane::PointerGrab grab = GrabOf(current ? current->IsInRegion(p) : 0);
        SetToolCursor(grab.cursor);
        FPointerAction = grab.action;
        return;
    }
    // The edges don't count: with an offset of 100 and a side of 50, points 101 to 149 hit the
    // overlay.
    const bool onOverlay = TranslationX() < p.x && p.x < TranslationX() + RotatedWidth &&
                           TranslationY() < p.y && p.y < TranslationY() + RotatedHeight;
    if (button == Qt::RightButton) {
        const PointEvent& event = onOverlay ? OnOverlayRightMouse : OnImageRightMouse;
        if (event)
            event(this, x, y);
    } else if (onOverlay) {
        FTranslating = true;
    } else {
        FScrolling = true;
    }
}

void RTView::StandardPointerMouseMove(TShiftState, int x, int y) {
    if (!OverlayVisible())
        return;
    const POINT p = ImagePoint(x, y);
    if (FDrawing) {
        FDragHandle = 0;
        // Actions 3 to 10 stand for handles 1 to 8, so action 3 gives handle 1; other actions
        // leave 0.
        if (FPointerAction >= 3 && FPointerAction <= 10)
            FDragHandle = FPointerAction - 2;
        const POINT delta = plotpane::MoveBandAnchor(FBand, p);
        if (FOverlayHandler->CurrentRegion != nullptr) {
            FOverlayHandler->TranslatePoints(GetOverlay(), delta, FDragHandle);
            RedrawRegions();
            update();
        }
    } else if (FScrolling) {
        // The anchor stays put because scrolling brings its image point back under the pointer. At
        // zoom 0 and scroll 40, a press at 60 anchors 100; moving to 50 gives point 90 and scroll
        // 100 - 90 + 40 = 50, and 50 + 50 is 100 again.
        SetImageScrollPosX(FBand.left - p.x + ImageScrollPosX());
        SetImageScrollPosY(FBand.top - p.y + ImageScrollPosY());
    } else if (FTranslating) {
        // Moving the overlay doesn't shift the image below the pointer, so here the anchor has to
        // move along, or each step would be counted again.
        const POINT step = plotpane::MoveBandAnchor(FBand, p);
        SetTranslationX(TranslationX() - step.x);
        SetTranslationY(TranslationY() - step.y);
    } else if (FOverlayHandler->SelectRegion(GetOverlay(), p, true) != 0 &&
               FOverlayHandler->CurrentRegion != nullptr) {
        // With no drag going on, the region under the pointer is selected and the cursor shows
        // what a press there would grab.
        const plotpane::PointerGrab grab = GrabOf(FOverlayHandler->CurrentRegion->IsInRegion(p));
        SetToolCursor(grab.action == 0 ? crSizeAll : grab.cursor);
    } else {
        SetToolCursor(crSizeAll);
    }
}

// Ends any kind of drag. It doesn't look at OverlayVisible, so a drag can't stay active if the
// overlay was hidden meanwhile.
void RTView::StandardPointerMouseUp(TMouseButton, TShiftState, int, int) {
    FDrawing = false;
    FScrolling = false;
    FTranslating = false;
    SetToolCursor(crArrow);
}

void RTView::StandardPointerDblClick() {}

// A press during a band is ignored, so a second button can't restart it.
void RTView::RectangleMouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button == Qt::RightButton || FDrawing)
        return;
    plotpane::StartBand(*this, ImagePoint(x, y));
    // Without an overlay image, ZQDDraw_Redraw skips the overlay surface unless this is set, and
    // the band would not be seen.
    ShowOverlaySurface = true;
}

// The ellipse starts its band as the rectangle does.
void RTView::EllipseMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    RectangleMouseDown(button, shift, x, y);
}

// Moves without a drag are dropped here, so the move handlers that share it needn't check.
void RTView::BandMove(int x, int y, int shape) {
    if (FDrawing)
        plotpane::StretchBand(*this, shape, ImagePoint(x, y));
}

void RTView::RectangleMouseMove(TShiftState, int x, int y) {
    BandMove(x, y, bsRectangle);
}

void RTView::EllipseMouseMove(TShiftState, int x, int y) {
    BandMove(x, y, bsEllipse);
}

// EndBand always runs, and a region is made only if it succeeds. A band below the smallest size
// ends without a region and without OnCloseRegion.
void RTView::CloseArea(ZQOverlayType type, int shape) {
    if (!plotpane::EndBand(*this, shape) ||
        !plotpane::MakeAreaRegion(*this, type, kSmallestBandRegion))
        return;
    ShowClosedRegion();
}

// Redraws from the region list, then keeps the overlay surface shown only while regions exist. The
// event comes last, when the new state is complete.
void RTView::ShowClosedRegion() {
    RedrawRegions();
    ShowOverlaySurface = FOverlayHandler->RegionCount > 0;
    update();
    if (OnCloseRegion)
        OnCloseRegion(this);
}

void RTView::RectangleMouseUp(TMouseButton, TShiftState, int, int) {
    CloseArea(otRectangle, bsRectangle);
}

void RTView::EllipseMouseUp(TMouseButton, TShiftState, int, int) {
    CloseArea(otEllipse, bsEllipse);
}

void RTView::RectangleDblClick() {}
void RTView::EllipseDblClick() {}

// A left press adds a point; a right press ends the polygon, and does nothing if none is being
// drawn.
void RTView::PolygonMouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button == Qt::RightButton) {
        if (!FDrawing)
            return;
        FDrawing = false;
        FPolygonPointCount = 0;
        ShowClosedRegion();
        return;
    }
    // Other tools set FDrawing too, the pointer's region drag for one. Drawing without polygon
    // points is therefore not a polygon, and no point may be added to it.
    if (FDrawing && FPolygonPointCount <= 0)
        return;
    plotpane::PlaceShapePoint(*this, ImagePoint(x, y), otPolygon);
    ShowOverlaySurface = true;
}

void RTView::PolygonMouseMove(TShiftState, int x, int y) {
    BandMove(x, y, bsLine);
}

// Only the right button closes a polygon: releases and double clicks (two
// presses, two points) do nothing of their own.
void RTView::PolygonMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    NoMouseButton(button, shift, x, y);
}

void RTView::PolygonDblClick() {}

// The image point is worked out before the zoom changes, since the translation depends on it.
// ZoomAbout gets the zoom step as a callback. One press doubles the scale or, with the right
// button, halves it, within the limits set by SetImageZoomFactor.
void RTView::ZoomMouseDown(TMouseButton button, TShiftState, int x, int y) {
    plotpane::ZoomAbout(*this, ImagePoint(x, y), [&] {
        SetImageZoomFactor(ImageZoomFactor() + (button == Qt::RightButton ? -1 : 1));
    });
}

// The zoom tool acts on the press only.
void RTView::ZoomMouseMove(TShiftState shift, int x, int y) {
    NoMouseMove(shift, x, y);
}

void RTView::ZoomMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    NoMouseButton(button, shift, x, y);
}

void RTView::ZoomDblClick() {}
