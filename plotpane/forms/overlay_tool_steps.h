// The steps that the mouse tools of both overlay views (the image view and
// the rotatable one) take alike: the mouse events handed to the tools and
// the pointer's image point reported, choosing a tool, zooming about a clicked
// point, dragging a grabbed region, the rubber band (started, stretched and
// ended), making an area region from it and placing the points of a polygon
// or polyline. Each view
// keeps what it does around them: its guard band, repaints, flags and
// events. The view types share the members named here (FDrawing, FBand,
// FPolygonPointCount, the tool handlers, the zoom and scroll accessors).
#pragma once

#include <QMouseEvent>

#include <algorithm>
#include <utility>

#include "plotpane/TarvineOverlayHandler.h"

namespace plotpane {

// The toolkit's mouse events as the views' MouseDown, MouseMove and MouseUp
// take them: button, modifiers and the window point.
template <class View> void PassMousePress(View& view, const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    view.MouseDown(event.button(), event.modifiers(), at.x(), at.y());
}

template <class View> void PassMouseMove(View& view, const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    view.MouseMove(event.modifiers(), at.x(), at.y());
}

template <class View> void PassMouseRelease(View& view, const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    view.MouseUp(event.button(), event.modifiers(), at.x(), at.y());
}

// Raises the view's OnMouseMove with the image point of window point (x, y)
// and answers true when that point lies on the image; false otherwise or
// without a handler.
template <class View>
bool ReportPointerPoint(View& view, Qt::KeyboardModifiers shift, int x, int y) {
    view.TranslateImagePoint(&x, &y);
    if (!view.OnMouseMove || x < 0 || y < 0 || x >= view.ImageWidth() || y >= view.ImageHeight())
        return false;
    view.OnMouseMove(&view, shift, x, y);
    return true;
}

// Installs the tool's handlers and answers true, unless a rubber band or a
// grab is in progress, or the tool draws on the overlay (needsOverlay)
// while the overlay is hidden.
template <class View>
bool ChooseTool(View& view, bool needsOverlay, decltype(View::FToolMouseDown) down,
                decltype(View::FToolMouseMove) move, decltype(View::FToolMouseUp) up,
                decltype(View::FToolDblClick) dblClick) {
    if (view.FDrawing || (needsOverlay && !view.OverlayVisible()))
        return false;
    view.FToolMouseDown = down;
    view.FToolMouseMove = move;
    view.FToolMouseUp = up;
    view.FToolDblClick = dblClick;
    return true;
}

// Calls zoom() to change the zoom, then brings image point p to the middle
// of the view where the scroll range allows. OnZoom is kept aside meanwhile,
// so that the setters raise nothing, and raised once at the end.
template <class View, class Zoom> void ZoomAbout(View& view, POINT p, Zoom&& zoom) {
    const auto saved = std::move(view.OnZoom);
    view.OnZoom = nullptr;
    zoom();
    view.SetImageScrollPosX(p.x - (view.ImageWidth() - view.ImageScrollRangeX()) / 2);
    view.SetImageScrollPosY(p.y - (view.ImageHeight() - view.ImageScrollRangeY()) / 2);
    view.OnZoom = saved;
    if (view.OnZoom)
        view.OnZoom(&view, view.ImageZoomFactor(), view.ImageScrollRangeX(),
                    view.ImageScrollRangeY(), view.ImageScrollPosX(), view.ImageScrollPosY());
}

// Moves the band's anchor (left, top) to image point p and answers the step
// that TranslatePoints takes for it: the old anchor less p, so the grabbed
// region or edge follows the pointer.
inline POINT MoveBandAnchor(RECT& band, POINT p) {
    const POINT step{band.left - p.x, band.top - p.y};
    band.left = p.x;
    band.top = p.y;
    return step;
}

// Starts a rubber band at image point p.
template <class View> void StartBand(View& view, POINT p) {
    view.FBand = RECT{p.x, p.y, p.x, p.y};
    view.FDrawing = true;
}

// Moves the rubber band's free corner to image point p: its outline is drawn
// at the old place without a repaint (erasing an inverted one) and at the
// new place with one.
template <class View, class Shape> void StretchBand(View& view, Shape shape, POINT p) {
    view.DrawOverlayObject(&view.FBand, shape, false);
    view.FBand.right = p.x;
    view.FBand.bottom = p.y;
    view.DrawOverlayObject(&view.FBand, shape, true);
}

// Ends the rubber band in progress: erases its outline (drawn once more, with
// a repaint) and answers true; false when no band was being drawn.
template <class View, class Shape> bool EndBand(View& view, Shape shape) {
    if (!view.FDrawing)
        return false;
    view.DrawOverlayObject(&view.FBand, shape, true);
    view.FDrawing = false;
    return true;
}

// Makes a region of the type from the rectangle of the band's two corners,
// whichever way it was drawn, when both its sides reach `minimum` image
// pixels; false, and nothing made, otherwise.
template <class View> bool MakeAreaRegion(View& view, ZQOverlayType type, int minimum) {
    const RECT& band = view.FBand;
    const LONG left = std::min(band.left, band.right), right = std::max(band.left, band.right);
    const LONG top = std::min(band.top, band.bottom), bottom = std::max(band.top, band.bottom);
    if (right - left < minimum || bottom - top < minimum)
        return false;
    TTarvineOverlayHandler& handler = *view.GetOverlayHandler();
    platform::Surface* surface = view.GetOverlay();
    handler.CreateRegion(surface, POINT{left, top}, type, int(view.ImageWidth()),
                         int(view.ImageHeight()), true);
    handler.SetLastPoint(surface, POINT{right, bottom}, true);
    return true;
}

// Places image point p as the next point of the polygon or polyline being
// drawn: the first makes the region of the type, the second sets its last
// point and later ones are added. The band then runs from the previous
// point to p; the point is counted and drawing goes on.
template <class View> void PlaceShapePoint(View& view, POINT p, ZQOverlayType type) {
    TTarvineOverlayHandler& handler = *view.GetOverlayHandler();
    platform::Surface* surface = view.GetOverlay();
    RECT& band = view.FBand;
    if (view.FPolygonPointCount == 0) {
        handler.CreateRegion(surface, p, type, int(view.ImageWidth()), int(view.ImageHeight()),
                             true);
        band.left = p.x;
        band.top = p.y;
    } else {
        if (view.FPolygonPointCount == 1)
            handler.SetLastPoint(surface, p, true);
        else
            handler.AddPoint(surface, p, true);
        band.left = band.right;
        band.top = band.bottom;
    }
    band.right = p.x;
    band.bottom = p.y;
    ++view.FPolygonPointCount;
    view.FDrawing = true;
}

} // namespace plotpane
