// The overlay view's tools that create objects: point, line and scale line,
// rectangle and ellipse with their rubber band, the annotations (text,
// scale bar, stamp) placed at their default size, and polygons and
// polylines clicked or drawn freehand, closed or deleted with the right
// button, optionally through the point menu.
#include <QCursor>
#include <QMenu>

#include <cmath>
#include <cstdlib>

#include "overlay_tool_steps.h"
#include "platform/winmsg.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_geometry.h"

namespace plotpane {
namespace {

// One ask serves the views together; it is empty until SetPointMenuAsk stores one, and ShapePress
// then falls back to ShowToolkitPointMenu.
PointMenuAsk& PointMenuSeam() {
    static PointMenuAsk ask;
    return ask;
}

// Blocks until the menu is closed and returns the id kept in the chosen action's data, or 0 when
// the user dismisses it. Id 0 marks a separator in the list, so a command must have a nonzero id
// to be told from a dismissal.
int ShowToolkitPointMenu(const std::vector<std::pair<int, std::string>>& items, POINT at) {
    QMenu menu;
    for (const auto& [id, caption] : items) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        menu.addAction(QString::fromStdString(caption))->setData(id);
    }
    const QAction* chosen = menu.exec(QPoint(at.x, at.y));
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

// Replaces the menu for later right clicks; storing an empty ask brings the toolkit menu back.
void SetPointMenuAsk(PointMenuAsk ask) {
    PointMenuSeam() = std::move(ask);
}

} // namespace plotpane

namespace {

using View = TZQImageViewWithOverlay;

// The captions of the point menu's close and delete items.
struct ShapeCaptions {
    const char* close;
    const char* remove;
};

ShapeCaptions CaptionsOf(ZQOverlayType type, bool freeHand) {
    if (type == otPolygon)
        return freeHand ? ShapeCaptions{"Close the freehand shape", "Delete the freehand shape"}
                        : ShapeCaptions{"Close the polygon", "Delete the polygon"};
    return freeHand ? ShapeCaptions{"Complete Freehand line", "Delete the freehand line"}
                    : ShapeCaptions{"Complete Polyline", "Delete the polyline"};
}

} // namespace

// Point tool.

void View::PointMouseDown(TMouseButton button, TShiftState, int x, int y) {
    // The press does nothing for other buttons because the point is created at the release, where
    // the pointer then stands.
    if (button == Qt::RightButton)
        RightClickRule(x, y);
}

void View::PointMouseUp(TMouseButton button, TShiftState, int x, int y) {
    if (button == Qt::RightButton)
        return;
    const POINT p = ImagePoint(x, y);
    if (!InsideImage(p))
        return;
    FBand = RECT{p.x, p.y, p.x, p.y};
    DerivedFlag = true;
    FDrawing = false;
    OverlayHandler->CreateRegion(GetOverlay(), p, otPoint, int(ImageWidth()), int(ImageHeight()),
                                 true);
    UpdateDerivedFlag();
    DoPartialPaint();
    if (OnCloseRegion)
        OnCloseRegion(this);
}

void View::PointMouseMove(TShiftState shift, int x, int y) {
    NoMouseMove(shift, x, y);
}

void View::PointDblClick() {
    NoDblClick();
}

// The rubber band of lines, rectangles and ellipses.

void View::BandPress(TMouseButton button, int x, int y, int shape) {
    if (button == Qt::RightButton) {
        RightClickRule(x, y);
        return;
    }
    const POINT p = ImagePoint(x, y);
    if (FDrawing || !InsideImage(p))
        return;
    plotpane::StartBand(*this, p);
    DerivedFlag = true;
    // FBandShape tells the bands apart: 0 for lines and open shapes, 1 for rectangles and
    // annotations, 2 for ellipses, and -1 once the drawing has ended.
    FBandShape = shape;
}

// The order matters here: FollowPointer may scroll and rewrite x, y and the FBand anchor, so the
// image point is taken afterwards and the Control rule compares it with the shifted anchor.
void View::BandMove(TShiftState shift, int x, int y, ZQOverlayMouseSelection shape, bool ctrlRule) {
    if (!FDrawing)
        return;
    FollowPointer(&x, &y, true);
    POINT p = ImagePoint(x, y);
    // Control keeps the band upright or level, whichever it is nearer.
    if (ctrlRule && shift.testFlag(Qt::ControlModifier)) {
        // With the anchor at 10,10 and the pointer at 14,30, the 20 rows outweigh the 4 columns,
        // so x becomes 10 and the band is upright; equal distances give a level band.
        if (std::abs(p.y - FBand.top) > std::abs(p.x - FBand.left))
            p.x = FBand.left;
        else
            p.y = FBand.top;
    }
    plotpane::StretchBand(*this, shape, p);
}

void View::LineMouseDown(TMouseButton button, TShiftState, int x, int y) {
    BandPress(button, x, y, 0);
}

void View::LineMouseMove(TShiftState shift, int x, int y) {
    BandMove(shift, x, y, msLine, true);
}

// The release coordinates are ignored; the line runs between the two corners that FBand holds.
void View::LineMouseUp(TMouseButton, TShiftState, int, int) {
    FBandShape = -1;
    if (!plotpane::EndBand(*this, msLine))
        return;
    // The length test adds the two distances: with a minimum of 5, a band from 10,10 to 12,12
    // counts 4 and is dropped, while one to 13,12 counts 5 and becomes a line.
    if (std::abs(FBand.right - FBand.left) + std::abs(FBand.bottom - FBand.top) < FRegionMinimum)
        return;
    platform::Surface* surface = GetOverlay();
    OverlayHandler->CreateRegion(surface, POINT{FBand.left, FBand.top}, FLineType,
                                 int(ImageWidth()), int(ImageHeight()), true);
    TTarvineOverlayObject* made = OverlayHandler->CurrentRegion;
    if (FLineType == otScaleLine && made != nullptr) {
        const AnnotationDefaults& defaults = AnnotationDefaultsRecord.ScaleLine;
        made->SetFont(defaults.Font ? &*defaults.Font : nullptr);
        made->SetOverlayColour(defaults.OverlayColour);
    }
    OverlayHandler->SetLastPoint(surface, POINT{FBand.right, FBand.bottom}, true);
    UpdateDerivedFlag();
    DoPartialPaint();
    if (OnCloseRegion)
        OnCloseRegion(this);
}

void View::LineDblClick() {
    NoDblClick();
}

// EndBand runs first, so the band is ended even when MakeAreaRegion then refuses it; a failure of
// either leaves before the handler and the mapping are reached.
void View::AreaRelease(ZQOverlayType type, ZQOverlayMouseSelection shape) {
    FBandShape = -1;
    if (!plotpane::EndBand(*this, shape) || !plotpane::MakeAreaRegion(*this, type, FRegionMinimum))
        return;
    UpdateDerivedFlag();
    if (shape == msRectangle)
        DrawOverlayObject(&FBand, msRectangle, true);
    else
        DoPartialPaint();
    if (OnCloseRegion)
        OnCloseRegion(this);
    UpdateMappingForRegionMouseUp();
}

void View::RectangleMouseDown(TMouseButton button, TShiftState, int x, int y) {
    BandPress(button, x, y, 1);
}

void View::RectangleMouseMove(TShiftState shift, int x, int y) {
    BandMove(shift, x, y, msRectangle, false);
}

void View::RectangleMouseUp(TMouseButton, TShiftState, int, int) {
    // FAreaType is otRectangle here because SetMouseSelectionToRectangle sets it when the tool is
    // taken; EllipseMouseUp passes its type directly.
    AreaRelease(FAreaType, msRectangle);
}

void View::RectangleDblClick() {
    NoDblClick();
}

void View::EllipseMouseDown(TMouseButton button, TShiftState, int x, int y) {
    BandPress(button, x, y, 2);
}

void View::EllipseMouseMove(TShiftState shift, int x, int y) {
    BandMove(shift, x, y, msEllipse, false);
}

void View::EllipseMouseUp(TMouseButton, TShiftState, int, int) {
    AreaRelease(otEllipse, msEllipse);
}

void View::EllipseDblClick() {
    NoDblClick();
}

// Annotations.

void View::AnnotationMouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button == Qt::RightButton) {
        RightClickRule(x, y);
        return;
    }
    if (FDrawing || !InsideImage(ImagePoint(x, y)))
        return;
    FDrawing = true;
    DerivedFlag = true;
    FBandShape = 1;
}

void View::AnnotationMouseUp(TMouseButton, TShiftState, int x, int y) {
    FBandShape = -1;
    if (!FDrawing)
        return;
    FDrawing = false;
    const POINT p = ImagePoint(x, y);
    // The release point places the annotation. Outside the image nothing is created, and the
    // annotation tool stays chosen, as the change to the pointer comes only at the end.
    if (!InsideImage(p))
        return;
    FBand = RECT{p.x, p.y, p.x, p.y};
    platform::Surface* surface = GetOverlay();
    OverlayHandler->CreateRegion(surface, p, FAreaType, int(ImageWidth()), int(ImageHeight()),
                                 true);
    TTarvineOverlayObject* made = OverlayHandler->CurrentRegion;
    // Twenty pixels each way is the fallback size: a scale bar keeps it across its length, and a
    // text or stamp keeps it when measuring gives 0.
    int w = 20, h = 20;
    ScaleBarDefaults& bar = AnnotationDefaultsRecord.ScaleBar;
    if (FAreaType == otScaleBar) {
        const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
        const double xres = plotpane::UsableResolution(MM_GetXres(image));
        const double yres = plotpane::UsableResolution(MM_GetYres(image));
        // A length far past the image is drawn image-sized.
        if (bar.ScaleBarType == 0) {
            // With a height of 50 and a resolution of 0.5 the bar is 100 pixels high, cut to 80 on
            // an image of 80 rows. The limit is applied while the value is still a double, since
            // converting one too large for int is undefined. ScaleBarHeight itself keeps the 50.
            h = int(std::min(std::trunc(bar.ScaleBarHeight / yres), double(ImageHeight())));
            if (h <= 0) {
                // A length below one pixel, zero included, becomes a tenth of the image, and that
                // length is stored in the defaults so later bars use it too: 500 rows at 0.5 give
                // 50 pixels and a height of 25.
                h = int(ImageHeight() / 10);
                bar.ScaleBarHeight = h * yres;
            }
        } else {
            w = int(std::min(std::trunc(bar.ScaleBarWidth / xres), double(ImageWidth())));
            if (w <= 0) {
                w = int(ImageWidth() / 10);
                bar.ScaleBarWidth = w * xres;
            }
        }
    }
    if (made != nullptr && FAreaType == otStamp) {
        const std::uint8_t flags = AnnotationDefaultsRecord.Stamp.StampFlags;
        made->SetStampSelection((flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0);
    }
    if (made != nullptr && (FAreaType == otText || FAreaType == otStamp)) {
        TextSize size;
        if (CalculateTextWidthAndHeight(made, &size) != 0) {
            w = size.cx;
            h = size.cy;
        }
    }
    OverlayHandler->SetLastPoint(surface, POINT{p.x + w, p.y + h}, true);
    UpdateDerivedFlag();
    if (made != nullptr) {
        if (FAreaType == otScaleBar) {
            made->LineWidth = bar.LineWidth;
            made->ScaleBarWidth = bar.ScaleBarWidth;
            made->ScaleBarHeight = bar.ScaleBarHeight;
            OverlayHandler->UpdateEditRegion();
            made->ScaleBarType = bar.ScaleBarType;
            made->SetFont(bar.Font ? &*bar.Font : nullptr);
            made->SetOverlayColour(bar.OverlayColour);
        } else {
            const bool stamp = FAreaType == otStamp;
            const std::optional<OverlayFontRecord>& font =
                stamp ? AnnotationDefaultsRecord.Stamp.Font : AnnotationDefaultsRecord.Text.Font;
            made->SetFont(font ? &*font : nullptr);
            made->SetOverlayColour(stamp ? AnnotationDefaultsRecord.Stamp.OverlayColour
                                         : AnnotationDefaultsRecord.Text.OverlayColour);
        }
    }
    DrawOverlayObject(&FBand, msRectangle, true);
    if (OnCloseRegion)
        OnCloseRegion(this);
    const bool text = FAreaType == otText;
    SetMouseSelectionWithButtonUpdate(msPointer, true);
    // The message is posted, so the editor opens after this release has been dealt with and the
    // pointer tool has been asked for.
    if (text)
        PostMessage(Handle(), WM_EDITREGION, 0, 0);
}

void View::AnnotationMouseMove(TShiftState shift, int x, int y) {
    NoMouseMove(shift, x, y);
}

void View::AnnotationDblClick() {
    NoDblClick();
}

// Polygons and polylines.

void View::ShapeCommand(int command, ZQOverlayType type) {
    platform::Surface* surface = GetOverlay();
    if (command == pmUndoLastPoint) {
        POINT q{};
        TTarvineOverlayObject* current = OverlayHandler->CurrentRegion;
        // On a result of 0 the band is anchored at q again, so the next segment starts there; on
        // another result the anchor stays.
        if (current != nullptr && current->UndoLastPoint(&q) == 0) {
            FBand.left = q.x;
            FBand.top = q.y;
        }
        return;
    }
    // Cancel and a dismissed menu end here with the band and the point count untouched, so the
    // shape can be drawn on.
    if (command != pmClose && command != pmDelete)
        return;
    // The tool's state is cleared before OnCloseRegion runs, so a handler that repaints or changes
    // the tool finds no shape under way, and the next press starts a new one.
    FBandShape = -1;
    FDrawing = false;
    FPolygonPointCount = 0;
    OverlayHandler->RedrawOverlays(surface);
    UpdateDerivedFlag();
    DoPartialPaint();
    if (command == pmClose) {
        if (OnCloseRegion)
            OnCloseRegion(this);
        // The mapping is updated for polygons only, as a polyline encloses no area to map from.
        if (type == otPolygon)
            UpdateMappingForRegionMouseUp();
    } else if (OverlayHandler->CurrentRegion != nullptr) {
        OverlayHandler->DeleteRegion(surface, OverlayHandler->CurrentRegion, true);
        UpdateDerivedFlag();
    }
    DoPartialPaint();
}

void View::ShapePress(TMouseButton button, int x, int y, ZQOverlayType type) {
    if (button == Qt::RightButton) {
        // Without a point placed there is no shape to end, and the right click acts on the region
        // or image under it.
        if (FPolygonPointCount < 1) {
            RightClickRule(x, y);
            return;
        }
        // The command used when the point menu is off: one point alone is deleted, two or more are
        // closed.
        int command = FPolygonPointCount == 1 ? pmDelete : pmClose;
        if (ShowPointMenu != 0) {
            // Freehand and clicked tools pass the same type, so the installed press handler is
            // what tells them apart for the captions.
            const bool freeHand = FToolMouseDown == &View::FreeHandMouseDown ||
                                  FToolMouseDown == &View::FreeHandPolyLineMouseDown;
            const ShapeCaptions captions = CaptionsOf(type, freeHand);
            const std::vector<std::pair<int, std::string>> items{
                {pmUndoLastPoint, "Undo last point"},
                {pmClose, captions.close},
                {0, ""},
                {pmDelete, captions.remove},
                {0, ""},
                {pmCancel, "Cancel"}};
            const QPoint at = QCursor::pos();
            const POINT screen{at.x(), at.y()};
            command = plotpane::PointMenuSeam() ? plotpane::PointMenuSeam()(items, screen)
                                                : plotpane::ShowToolkitPointMenu(items, screen);
        }
        ShapeCommand(command, type);
        return;
    }
    if (FDrawing && FPolygonPointCount == 0)
        return;
    const POINT p = ImagePoint(x, y);
    if (!InsideImage(p))
        return;
    plotpane::PlaceShapePoint(*this, p, type);
    DerivedFlag = true;
    FBandShape = 0;
}

void View::PolygonMouseDown(TMouseButton button, TShiftState, int x, int y) {
    ShapePress(button, x, y, otPolygon);
}

void View::PolyLineMouseDown(TMouseButton button, TShiftState, int x, int y) {
    ShapePress(button, x, y, otPolyLine);
}

// PolygonMouseUp does not clear FDrawing, so the band goes on following the pointer between clicks
// with no button held.
void View::PolygonMouseMove(TShiftState, int x, int y) {
    if (!FDrawing)
        return;
    // A scroll that moved the pointer stops the band until the next click.
    if (FollowPointer(&x, &y, true))
        FDrawing = false;
    plotpane::StretchBand(*this, msRectangle, ImagePoint(x, y));
}

void View::PolygonMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    NoMouseButton(button, shift, x, y);
}

void View::PolygonDblClick() {
    NoDblClick();
}

// The polyline tool draws as the polygon tool does.
void View::PolyLineMouseMove(TShiftState shift, int x, int y) {
    PolygonMouseMove(shift, x, y);
}

void View::PolyLineMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    PolygonMouseUp(button, shift, x, y);
}

void View::PolyLineDblClick() {
    NoDblClick();
}

void View::FreeHandMouseDown(TMouseButton button, TShiftState, int x, int y) {
    ShapePress(button, x, y, otPolygon);
}

void View::FreeHandPolyLineMouseDown(TMouseButton button, TShiftState, int x, int y) {
    ShapePress(button, x, y, otPolyLine);
}

// While FDrawing is set, each move to a new image pixel adds to the shape; after FreeHandMouseUp
// has cleared it, the same handler only stretches a straight band from the last point.
void View::FreeHandMouseMove(TShiftState, int x, int y) {
    if (FPolygonPointCount <= 0)
        return;
    DrawOverlayObject(&FBand, msFreeHand, false);
    if (FollowPointer(&x, &y, true))
        FDrawing = false;
    const POINT p = ImagePoint(x, y);
    if (FDrawing) {
        if (p.x == FBand.left && p.y == FBand.top)
            return;
        platform::Surface* surface = GetOverlay();
        // With one point placed, moves to 11,10 and 12,11 first set the last point and then add
        // another, and the count goes from 1 to 3.
        if (FPolygonPointCount == 1)
            OverlayHandler->SetLastPoint(surface, p, true);
        else
            OverlayHandler->AddPoint(surface, p, true);
        FBand = RECT{p.x, p.y, p.x, p.y};
        ++FPolygonPointCount;
        DerivedFlag = true;
    } else {
        FBand.right = p.x;
        FBand.bottom = p.y;
    }
    DrawOverlayObject(&FBand, msFreeHand, true);
}

// The release ends the stroke but not the shape; the right button closes it through ShapeCommand.
void View::FreeHandMouseUp(TMouseButton, TShiftState, int, int) {
    FDrawing = false;
}

void View::FreeHandDblClick() {
    NoDblClick();
}

// The freehand polyline tool draws as the freehand polygon tool does.
void View::FreeHandPolyLineMouseMove(TShiftState shift, int x, int y) {
    FreeHandMouseMove(shift, x, y);
}

void View::FreeHandPolyLineMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    FreeHandMouseUp(button, shift, x, y);
}

void View::FreeHandPolyLineDblClick() {
    NoDblClick();
}
