// The overlay view's tool choice, the dispatch of mouse messages to the
// current tool, the conversion of window points to image points with the
// guard band that scrolls a drag along, and the selection and view tools:
// pointer, move pointer, zoom in and zoom out.
#include <QCursor>
#include <QMouseEvent>
#include <QThread>

#include <array>
#include <cmath>
#include <cstdlib>

#include "overlay_tool_steps.h"
#include "platform/cursor.h"
#include "plotpane/ImageOverlayOptions.h"
#include "plotpane/ImageToolBar.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "pointer_grab.h"
#include "view_geometry.h"

namespace {

using View = TZQImageViewWithOverlay;

// Turns a zoom exponent into a factor, two steps doubling the size: 0 gives 1, 2 gives 2 and -2
// gives 0.5. The result is above 0, so callers divide by it without a test.
double Scale(double exponent) {
    return std::pow(plotpane::Sqrt2(), exponent);
}

using Setter = bool (View::*)();

// Tool numbers 0 to 40; the others select nothing.
const std::array<Setter, 41>& Selector() {
    // The table is built once, on first use. Entries not assigned stay null, which
    // SetMouseSelection tests before the call. A tool number above 40 would need a longer array
    // and a higher limit there, as operator[] does no range check.
    static const std::array<Setter, 41> table = [] {
        std::array<Setter, 41> t{};
        t[msPointer] = &View::SetMouseSelectionToPointer;
        t[msZoom] = &View::SetMouseSelectionToZoom;
        t[msPoint] = &View::SetMouseSelectionToPoint;
        t[msLine] = &View::SetMouseSelectionToLine;
        t[msRectangle] = &View::SetMouseSelectionToRectangle;
        t[msEllipse] = &View::SetMouseSelectionToEllipse;
        t[msPolygon] = &View::SetMouseSelectionToPolygon;
        t[msFreeHand] = &View::SetMouseSelectionToFreeHand;
        t[msPolyLine] = &View::SetMouseSelectionToPolyLine;
        t[msFreeHandPolyLine] = &View::SetMouseSelectionToFreeHandPolyLine;
        t[msZoomOut] = &View::SetMouseSelectionToZoomOut;
        t[msText] = &View::SetMouseSelectionToText;
        t[msScaleBar] = &View::SetMouseSelectionToScaleBar;
        t[msScaleLine] = &View::SetMouseSelectionToScaleLine;
        t[msStamp] = &View::SetMouseSelectionToStamp;
        t[msMovePointer] = &View::SetMouseSelectionToMovePointer;
        return t;
    }();
    return table;
}

} // namespace

// Splits the argument into the automatic zoom flag and the tool number, and reports only the
// number to OnMouseSelectionChange. Asking for a tool without the flag therefore turns automatic
// zoom off. False means the tool was unknown or refused, and the handler is not called.
bool View::SetMouseSelection(ZQOverlayMouseSelection tool) {
    // The automatic zoom follows the flag whether or not the tool is taken.
    if (WinStruct) {
        if ((tool & msAutoZoom) != 0) {
            if (!WinStruct->AutoZoom) {
                WinStruct->AutoZoom = true;
                SetArbitraryImageZoomFactor(0.0);
                SetImageZoomFactor(ImageZoomFactor());
            }
        } else {
            WinStruct->AutoZoom = false;
        }
    }
    const int t = tool & 0x7F;
    if (t > 40 || Selector()[std::size_t(t)] == nullptr)
        return false;
    const bool installed = (this->*Selector()[std::size_t(t)])();
    if (installed && OnMouseSelectionChange)
        OnMouseSelectionChange(ZQOverlayMouseSelection(t));
    return installed;
}

bool View::SetMouseSelectionWithButtonUpdate(ZQOverlayMouseSelection tool, bool update) {
    const bool taken = SetMouseSelection(tool);
    if (taken && update && FToolBar)
        FToolBar->CheckSelection(tool, OverlayVisible());
    return taken;
}

// needsOverlay is true for the tools that draw objects and false for the pointer and zoom tools.
// The setters that also store a type do so only after a true result, so a refusal leaves the
// current tool's type alone.
bool View::ChooseTool(bool needsOverlay, MouseButtonHandler down, MouseMoveHandler move,
                      MouseButtonHandler up, DblClickHandler dblClick) {
    return plotpane::ChooseTool(*this, needsOverlay, down, move, up, dblClick);
}

bool View::SetMouseSelectionToPointer() {
    return ChooseTool(false, &View::StandardPointerMouseDown, &View::StandardPointerMouseMove,
                      &View::StandardPointerMouseUp, &View::StandardPointerDblClick);
}

bool View::SetMouseSelectionToMovePointer() {
    return ChooseTool(false, &View::MovePointerMouseDown, &View::MovePointerMouseMove,
                      &View::MovePointerMouseUp, &View::MovePointerDblClick);
}

bool View::SetMouseSelectionToZoom() {
    return ChooseTool(false, &View::ZoomMouseDown, &View::ZoomMouseMove, &View::ZoomMouseUp,
                      &View::ZoomDblClick);
}

bool View::SetMouseSelectionToZoomOut() {
    return ChooseTool(false, &View::ZoomOutMouseDown, &View::ZoomOutMouseMove,
                      &View::ZoomOutMouseUp, &View::ZoomOutDblClick);
}

bool View::SetMouseSelectionToPoint() {
    return ChooseTool(true, &View::PointMouseDown, &View::PointMouseMove, &View::PointMouseUp,
                      &View::PointDblClick);
}

bool View::SetMouseSelectionToLine() {
    if (!ChooseTool(true, &View::LineMouseDown, &View::LineMouseMove, &View::LineMouseUp,
                    &View::LineDblClick))
        return false;
    // Line and scale line share their handlers; LineMouseUp tells them apart by FLineType alone.
    FLineType = otLine;
    return true;
}

bool View::SetMouseSelectionToScaleLine() {
    if (!ChooseTool(true, &View::LineMouseDown, &View::LineMouseMove, &View::LineMouseUp,
                    &View::LineDblClick))
        return false;
    FLineType = otScaleLine;
    return true;
}

bool View::SetMouseSelectionToRectangle() {
    if (!ChooseTool(true, &View::RectangleMouseDown, &View::RectangleMouseMove,
                    &View::RectangleMouseUp, &View::RectangleDblClick))
        return false;
    // RectangleMouseUp reads FAreaType, which the annotation setters write too, so without this
    // line a rectangle drawn after the text tool would be created as otText.
    FAreaType = otRectangle;
    return true;
}

bool View::SetMouseSelectionToEllipse() {
    return ChooseTool(true, &View::EllipseMouseDown, &View::EllipseMouseMove, &View::EllipseMouseUp,
                      &View::EllipseDblClick);
}

bool View::SetMouseSelectionToPolygon() {
    return ChooseTool(true, &View::PolygonMouseDown, &View::PolygonMouseMove, &View::PolygonMouseUp,
                      &View::PolygonDblClick);
}

bool View::SetMouseSelectionToPolyLine() {
    return ChooseTool(true, &View::PolyLineMouseDown, &View::PolyLineMouseMove,
                      &View::PolyLineMouseUp, &View::PolyLineDblClick);
}

bool View::SetMouseSelectionToFreeHand() {
    return ChooseTool(true, &View::FreeHandMouseDown, &View::FreeHandMouseMove,
                      &View::FreeHandMouseUp, &View::FreeHandDblClick);
}

bool View::SetMouseSelectionToFreeHandPolyLine() {
    return ChooseTool(true, &View::FreeHandPolyLineMouseDown, &View::FreeHandPolyLineMouseMove,
                      &View::FreeHandPolyLineMouseUp, &View::FreeHandPolyLineDblClick);
}

bool View::SetMouseSelectionToText() {
    if (!ChooseTool(true, &View::AnnotationMouseDown, &View::AnnotationMouseMove,
                    &View::AnnotationMouseUp, &View::AnnotationDblClick))
        return false;
    // The three annotation tools differ in FAreaType only, which AnnotationMouseUp reads at the
    // release.
    FAreaType = otText;
    return true;
}

bool View::SetMouseSelectionToScaleBar() {
    if (!ChooseTool(true, &View::AnnotationMouseDown, &View::AnnotationMouseMove,
                    &View::AnnotationMouseUp, &View::AnnotationDblClick))
        return false;
    FAreaType = otScaleBar;
    return true;
}

bool View::SetMouseSelectionToStamp() {
    if (!ChooseTool(true, &View::AnnotationMouseDown, &View::AnnotationMouseMove,
                    &View::AnnotationMouseUp, &View::AnnotationDblClick))
        return false;
    FAreaType = otStamp;
    return true;
}

// Returns the minimum in force before, or 0 when the new one is below MinRegionSize or larger than
// either side of the image and is therefore refused. LineMouseUp and AreaRelease use the value to
// reject bands that are too small.
int View::SetRegionMinimum(int minimum) {
    if (minimum < MinRegionSize || minimum > ImageWidth() || minimum > ImageHeight())
        return 0;
    const int previous = FRegionMinimum;
    FRegionMinimum = minimum;
    return previous;
}

void View::NoMouseButton(TMouseButton, TShiftState, int, int) {}
void View::NoMouseMove(TShiftState, int, int) {}
void View::NoDblClick() {}

// Dispatch.

void View::mousePressEvent(QMouseEvent* event) {
    plotpane::PassMousePress(*this, *event);
}

void View::mouseMoveEvent(QMouseEvent* event) {
    plotpane::PassMouseMove(*this, *event);
}

void View::mouseReleaseEvent(QMouseEvent* event) {
    plotpane::PassMouseRelease(*this, *event);
}

void View::mouseDoubleClickEvent(QMouseEvent* event) {
    TZQImageView::mouseDoubleClickEvent(event);
    DblClick();
}

void View::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    setFocus(Qt::MouseFocusReason);
    if (MMImage() == 0)
        return;
    if (WinStruct) {
        // Tools work in coordinates without the window margin, the same ones DestRect uses;
        // AdjustCursorPosition adds the margin back before moving the pointer.
        x -= WinStruct->Margin.left;
        y -= WinStruct->Margin.top;
    }
    if (FToolMouseDown)
        (this->*FToolMouseDown)(button, shift, x, y);
}

void View::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (MMImage() == 0)
        return;
    if (WinStruct) {
        x -= WinStruct->Margin.left;
        y -= WinStruct->Margin.top;
    }
    if (FToolMouseUp)
        (this->*FToolMouseUp)(button, shift, x, y);
}

void View::MouseMove(TShiftState shift, int x, int y) {
    if (MMImage() == 0)
        return;
    if (WinStruct) {
        x -= WinStruct->Margin.left;
        y -= WinStruct->Margin.top;
    }
    DoPixelString(shift, x, y);
    if (FToolMouseMove)
        (this->*FToolMouseMove)(shift, x, y);
}

void View::DblClick() {
    if (FToolDblClick)
        (this->*FToolDblClick)();
}

bool View::DoPixelString(TShiftState shift, int x, int y) {
    return plotpane::ReportPointerPoint(*this, shift, x, y);
}

void View::UpdatePixelString() {
    // Live frames call this on their own thread; the widget is read on its.
    if (QThread::currentThread() != thread()) {
        // The view is the context object, so Qt drops the queued call if the view is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this] { UpdatePixelString(); }, Qt::QueuedConnection);
        return;
    }
    const QPoint at = mapFromGlobal(QCursor::pos());
    if (MMImage() == 0)
        return;
    int x = at.x(), y = at.y();
    if (WinStruct) {
        x -= WinStruct->Margin.left;
        y -= WinStruct->Margin.top;
    }
    DoPixelString(Qt::NoModifier, x, y);
}

// Coordinates.

void View::TranslateImagePoint(int* x, int* y) {
    // Undoes the zoom and the scroll: at a scale of 2, with DestRect.left 10 and SourceRect.left
    // 100, x 31 is 21 pixels into the picture, which gives 10 after truncation and image column
    // 110. The result is not limited to the image, so callers that need a point within it test
    // with InsideImage.
    const double s = Scale(GetArbitraryImageZoomFactor());
    *x = int(double(*x - DestRect.left) / s) + SourceRect.left;
    *y = int(double(*y - DestRect.top) / s) + SourceRect.top;
}

POINT View::ImagePoint(int x, int y) {
    TranslateImagePoint(&x, &y);
    return POINT{x, y};
}

bool View::InsideImage(POINT p) {
    return p.x >= 0 && p.x < ImageWidth() && p.y >= 0 && p.y < ImageHeight();
}

// Returns 0 when the pointer needs no scroll, or bits for the sides it is near: 1 left, 2 top, 4
// right, 8 bottom. In that case x and y are moved back to the guard's edge, and the distance moved
// tells AdjustScrollPosition how far to scroll.
int View::IsInGuardRegion(int* x, int* y) {
    if (!GuardRegionEnabled)
        return 0;
    const int w = DestRect.right - DestRect.left;
    const int h = DestRect.bottom - DestRect.top;
    // For a picture from 0,0 to 200,100 the edge guard a is 20 to 180 by 10 to 90, and the corner
    // guard b is 40 to 160 by 20 to 80.
    const RECT a{DestRect.left + w / 10, DestRect.top + h / 10, DestRect.right - w / 10,
                 DestRect.bottom - h / 10};
    const RECT b{DestRect.left + w / 5, DestRect.top + h / 5, DestRect.right - w / 5,
                 DestRect.bottom - h / 5};
    int flags = 0;
    // Corners react sooner than edges: 30,15 lies left of and above b, gives 3 and moves to 40,20,
    // while 30,50 is beyond b on one side only and gives 0.
    const bool left = *x<b.left, right = *x> b.right, above = *y<b.top, below = *y> b.bottom;
    if (left && above)
        flags = 3;
    else if (right && above)
        flags = 6;
    else if (left && below)
        flags = 9;
    else if (right && below)
        flags = 12;
    if (flags != 0) {
        *x = std::clamp(*x, int(b.left), int(b.right));
        *y = std::clamp(*y, int(b.top), int(b.bottom));
    }
    // A corner point has been clamped into b, which lies within a, so these tests add no bit
    // twice. An edge point such as 10,50 gives 1 and moves to 20,50.
    if (*y < a.top) {
        flags += 2;
        *y = a.top;
    }
    if (*x < a.left) {
        flags += 1;
        *x = a.left;
    }
    if (*x > a.right) {
        flags += 4;
        *x = a.right;
    }
    if (*y > a.bottom) {
        flags += 8;
        *y = a.bottom;
    }
    return flags;
}

// Returns whether the scroll position changed, and moves x and y by the distance the picture
// really moved, so they stay on the same image point.
bool View::AdjustScrollPosition(int* x, int* y, int guardX, int guardY) {
    if (ImageScrollRangeX() == 0 && ImageScrollRangeY() == 0)
        return false;
    const double s = Scale(GetArbitraryImageZoomFactor());
    const long oldX = ImageScrollPosX(), oldY = ImageScrollPosY();
    // At a scale of 2, a pointer at 10 with its guard at 20 and a scroll position of 50 asks for
    // 45: the 10 window pixels are 5 image pixels.
    SetImageScrollPosX(long(double(*x - guardX) / s + double(oldX)));
    SetImageScrollPosY(long(double(*y - guardY) / s + double(oldY)));
    // The positions are read back because the setters may not take the value asked for. If 50
    // became 45, x goes from 10 to 20, the guard's edge; if it only became 48, x stops at 14.
    const long newX = ImageScrollPosX(), newY = ImageScrollPosY();
    *x = int(double(oldX - newX) * s + *x);
    *y = int(double(oldY - newY) * s + *y);
    return newX != oldX || newY != oldY;
}

void View::AdjustCursorPosition(int x, int y) {
    if (WinStruct) {
        x += WinStruct->Margin.left;
        y += WinStruct->Margin.top;
    }
    const QPoint screen = mapToGlobal(QPoint(x, y));
    SetCursorPos(screen.x(), screen.y());
}

// Scrolls a drag along when the pointer reaches the guard, and rewrites x and y to the pointer's
// new place, so callers must take their image point afterwards. The result is true when the
// picture was scrolled or OnTranslateImage reported a move.
bool View::FollowPointer(int* x, int* y, bool shiftAnchor) {
    int gx = *x, gy = *y;
    if (IsInGuardRegion(&gx, &gy) == 0)
        return false;
    bool moved = AdjustScrollPosition(x, y, gx, gy);
    // Taken after the scroll, so the anchor is shifted only by what OnTranslateImage changes and
    // not by the scroll, which leaves the image point under the pointer as it was.
    const POINT before = ImagePoint(*x, *y);
    // The handler is asked only for the rest that scrolling did not cover, and a pixel of rounding
    // does not count as such.
    if (OnTranslateImage && (std::abs(*x - gx) > 1 || std::abs(*y - gy) > 1)) {
        if (OnTranslateImage(this, x, y, gx, gy))
            moved = true;
    }
    if (shiftAnchor) {
        const POINT after = ImagePoint(*x, *y);
        FBand.left += after.x - before.x;
        FBand.top += after.y - before.y;
    }
    if (moved)
        AdjustCursorPosition(*x, *y);
    return moved;
}

void View::UpdateOverlays(TZQImageView*) {
    OverlayHandler->ValidateAllRegions(int(ImageWidth()), int(ImageHeight()));
    OverlayHandler->RedrawOverlays(GetOverlay());
}

// Only repaint counts: true repaints through DoPartialPaint and false does nothing, and neither
// the rectangle nor the shape is read.
void View::DrawOverlayObject(const RECT*, ZQOverlayMouseSelection, bool repaint) {
    if (repaint)
        DoPartialPaint();
}

void View::SetToolCursor(int cursor) {
    ToolCursor_ = cursor;
    setCursor(plotpane::CursorShapeOf(cursor));
}

void View::UpdateDerivedFlag() {
    DerivedFlag = OverlayHandler->RegionCount > 0;
}

void View::RightClickRule(int x, int y) {
    const POINT p = ImagePoint(x, y);
    if (OverlayHandler->SelectRegion(GetOverlay(), p, true) != 0) {
        if (OnRegionRightMouse)
            OnRegionRightMouse(this, p.x, p.y);
    } else if (OnImageRightMouse) {
        OnImageRightMouse(this, p.x, p.y);
    }
}

// Pointer tools.

void View::PointerPress(TMouseButton button, TShiftState shift, int x, int y, bool moveOnly) {
    if (!OverlayVisible())
        return;
    const POINT p = ImagePoint(x, y);
    FBand.left = p.x;
    FBand.top = p.y;
    // Shift wins over Control when both are held.
    const int mode = shift.testFlag(Qt::ShiftModifier)     ? 2
                     : shift.testFlag(Qt::ControlModifier) ? 1
                                                           : 0;
    platform::Surface* surface = GetOverlay();
    const int hit = mode == 0 ? OverlayHandler->SelectRegion(surface, p, true)
                              : OverlayHandler->MultiSelectRegion(surface, p, true, mode);
    if (hit == 0) {
        if (button == Qt::RightButton) {
            if (OnImageRightMouse)
                OnImageRightMouse(this, p.x, p.y);
        } else if (button == Qt::LeftButton) {
            OverlayHandler->RemoveSelectionHighlight(surface);
            DoPartialPaint();
        }
        return;
    }
    if (button == Qt::RightButton) {
        if (OnRegionRightMouse) {
            OnRegionRightMouse(this, p.x, p.y);
            return;
        }
        // These deletions are the fallback for a view without a region handler; Shift then removes
        // all regions, not just the one hit.
        if (shift.testFlag(Qt::ShiftModifier))
            OverlayHandler->DeleteAllRegions(surface, int(ImageWidth()), int(ImageHeight()));
        else
            OverlayHandler->DeleteRegion(surface, p, true);
        UpdateDerivedFlag();
        DoPartialPaint();
        return;
    }
    FDrawing = true;
    TTarvineOverlayObject* current = OverlayHandler->CurrentRegion;
    const int flags = current ? current->IsInRegion(p) : 0;
    std::optional<plotpane::PointerGrab> grab = plotpane::PointerGrabOf(flags);
    // The move tool swaps whatever handle was hit for action 2 with handle 0, the action
    // MovePointerMouseMove requires before it drags.
    if (moveOnly && grab)
        grab = plotpane::PointerGrab{2, 0, crHandPoint};
    if (!grab) {
        SetToolCursor(crArrow);
        FPointerAction = 0;
        DoPartialPaint();
        FDrawing = false;
        return;
    }
    SetToolCursor(grab->cursor);
    FPointerAction = grab->action;
    FDragHandle = grab->handle;
    // A move by nothing asks whether OverlayHandler accepts a move at all; a 0 ends the drag
    // before it begins, and PointerDrag is then not reached.
    if (OverlayHandler->TranslatePoints(surface, POINT{0, 0}, FDragHandle) == 0)
        FDrawing = false;
    DoPartialPaint();
}

void View::PointerDrag(TShiftState shift, int x, int y, bool snap) {
    // Actions 2 to 10 are handles 0 to 8, so action 6 drags handle 4.
    if (FPointerAction >= 2 && FPointerAction <= 10)
        FDragHandle = FPointerAction - 2;
    TTarvineOverlayObject* current = OverlayHandler->CurrentRegion;
    if (current == nullptr)
        return;
    FollowPointer(&x, &y, false);
    const POINT p = ImagePoint(x, y);
    const POINT delta = plotpane::MoveBandAnchor(FBand, p);
    platform::Surface* surface = GetOverlay();
    OverlayHandler->TranslatePoints(surface, delta, FDragHandle);
    const ZQOverlayType type = current->GetOverlayType();
    if (snap && shift.testFlag(Qt::ControlModifier) && (type == otLine || type == otScaleLine)) {
        POINT p0{}, p1{};
        current->GetPoint(&p0, 0);
        current->GetPoint(&p1, 1);
        POINT c{0, 0};
        // The line is made upright when its rows outweigh its columns, else level. From 10,10 to
        // 14,30 with handle 8, c.x is 10 - 14 = -4, which takes the second point to column 10;
        // with handle 4 it is 4, which takes the first point to column 14.
        if (std::abs(p0.y - p1.y) > std::abs(p0.x - p1.x))
            c.x = FDragHandle == 8 ? p0.x - p1.x : p1.x - p0.x;
        else
            c.y = FDragHandle == 4 ? p1.y - p0.y : p0.y - p1.y;
        OverlayHandler->TranslatePoints(surface, c, FDragHandle);
        const double s = Scale(GetArbitraryImageZoomFactor());
        // c is in image pixels and the pointer in window pixels, hence the factor s. The anchor is
        // set to the image point the pointer has been moved to, so the next move is measured from
        // there.
        AdjustCursorPosition(int(x - c.x * s), int(y - c.y * s));
        FBand.left = p.x - c.x;
        FBand.top = p.y - c.y;
    }
    DoPartialPaint();
}

// The hit test passes false where the press passes true, and the region is read from
// LastHitRegion, so hovering chooses a cursor without relying on CurrentRegion.
void View::PointerHover(int x, int y, bool moveOnly) {
    const POINT p = ImagePoint(x, y);
    if (OverlayHandler->SelectRegion(GetOverlay(), p, false) == 0 ||
        OverlayHandler->LastHitRegion == nullptr) {
        SetToolCursor(crArrow);
        return;
    }
    const std::optional<plotpane::PointerGrab> grab =
        plotpane::PointerGrabOf(OverlayHandler->LastHitRegion->IsInRegion(p));
    SetToolCursor(!grab ? crArrow : moveOnly ? crHandPoint : grab->cursor);
}

void View::StandardPointerMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    PointerPress(button, shift, x, y, false);
}

void View::MovePointerMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    PointerPress(button, shift, x, y, true);
}

void View::StandardPointerMouseMove(TShiftState shift, int x, int y) {
    if (!OverlayVisible())
        return;
    if (FDrawing)
        PointerDrag(shift, x, y, true);
    else
        PointerHover(x, y, false);
}

void View::MovePointerMouseMove(TShiftState shift, int x, int y) {
    if (FDrawing && FPointerAction == 2)
        PointerDrag(shift, x, y, false);
    else if (!FDrawing)
        PointerHover(x, y, true);
}

// The move pointer's release is the pointer's.
void View::MovePointerMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    StandardPointerMouseUp(button, shift, x, y);
}

void View::StandardPointerDblClick() {
    NoDblClick();
}

void View::MovePointerDblClick() {
    NoDblClick();
}

void View::ApplyScaleBarLength(TTarvineOverlayObject* bar) {
    const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
    const double xres = plotpane::UsableResolution(MM_GetXres(image));
    const double yres = plotpane::UsableResolution(MM_GetYres(image));
    POINT p0{}, p1{};
    bar->GetPoint(&p0, 0);
    bar->GetPoint(&p1, 1);
    // Both end pixels count: columns 10 to 59 are 50 pixels, or 25 at a resolution of 0.5. A
    // stored 24.6 differs by 0.4, which truncates to 0, so the stored length is kept.
    const double w = double(p1.x - p0.x + 1) * xres;
    if (std::abs(std::trunc(w - bar->ScaleBarWidth)) / xres > 1.0)
        bar->ScaleBarWidth = w;
    const double h = double(p1.y - p0.y + 1) * yres;
    if (std::abs(std::trunc(h - bar->ScaleBarHeight)) / yres > 1.0)
        bar->ScaleBarHeight = h;
}

void View::StandardPointerMouseUp(TMouseButton button, TShiftState, int, int) {
    // The work in this branch, the scale bar's length included, is done only when OnModifyRegion
    // is set and the left button ends a drag; other releases just clear the drag and the cursor.
    if (FDrawing && OnModifyRegion && button == Qt::LeftButton) {
        TTarvineOverlayObject* current = OverlayHandler->CurrentRegion;
        if (current != nullptr && current->GetOverlayType() == otScaleBar) {
            ApplyScaleBarLength(current);
            ScaleBarDefaults& defaults = AnnotationDefaultsRecord.ScaleBar;
            // The bar as dragged becomes the default for the next one placed, but only in one
            // direction: the width for type 1, the height otherwise.
            defaults.ScaleBarType = current->ScaleBarType;
            if (current->ScaleBarType == 1)
                defaults.ScaleBarWidth = current->ScaleBarWidth;
            else
                defaults.ScaleBarHeight = current->ScaleBarHeight;
            OverlayHandler->UpdateEditRegion();
            DoPartialPaint();
        }
        OnModifyRegion(this);
        UpdateMappingForRegionMouseUp();
    }
    FDrawing = false;
    SetToolCursor(crArrow);
}

// Zoom tools.

void View::ZoomStep(TMouseButton button, int x, int y, bool in) {
    if (button == Qt::RightButton) {
        RightClickRule(x, y);
        return;
    }
    const POINT p = ImagePoint(x, y);
    if (!InsideImage(p))
        return;
    plotpane::ZoomAbout(*this, p, [&] {
        if (in)
            IncrementImageZoomFactor();
        else
            DecrementImageZoomFactor();
    });
}

void View::ZoomMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Control turns the zoom tool into zooming out; ZoomOutMouseDown ignores the keys and has no
    // reverse.
    ZoomStep(button, x, y, !shift.testFlag(Qt::ControlModifier));
}

void View::ZoomOutMouseDown(TMouseButton button, TShiftState, int x, int y) {
    ZoomStep(button, x, y, false);
}

// The zoom tools act on the press only.
void View::ZoomMouseMove(TShiftState shift, int x, int y) {
    NoMouseMove(shift, x, y);
}

void View::ZoomMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    NoMouseButton(button, shift, x, y);
}

void View::ZoomDblClick() {
    NoDblClick();
}

void View::ZoomOutMouseMove(TShiftState shift, int x, int y) {
    NoMouseMove(shift, x, y);
}

void View::ZoomOutMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    NoMouseButton(button, shift, x, y);
}

void View::ZoomOutDblClick() {
    NoDblClick();
}
