// Drawing the overlay objects on the view's back surface, newest first (so
// older objects lie over newer ones), with their selection frames and
// labels, and the rubber band of the tool in use.
#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <vector>

#include "../overlay/object_access.h"
#include "acqmeta/acqmeta.h"
#include "imagestore/imagestore.h"
#include "overlay_text.h"
#include "platform/gdi.h"
#include "platform/ini/ini_document.h"
#include "plotpane/OverlayDialogs.h"
#include "plotpane/ZQImageViewWithOverlay.h"

namespace {

// These codes travel in ImagePrim::shape. FBandShape uses the same numbers, because RenderCreate
// passes it straight through, so renumbering here also changes what the tool's band looks like.
enum Shape { kLine = 0, kRectangle = 1, kEllipse = 2, kCorner = 3 };

QColor PenColourOf(COLORREF colour) {
    return QColor::fromRgb(platform::QRgbOfColorref(colour));
}

// An object without its own font takes the one passed in, which callers read from the painter.
// Measuring and drawing both come through here, so text is measured in the font it is drawn with.
QFont FontOf(const TTarvineOverlayObject& o, const QFont& current) {
    return o.GetFont() != nullptr ? plotpane::ToQFont(*o.GetFont()) : current;
}

// The point a label stands on, before the threshold and the mapping.
POINT LabelAnchor(const TTarvineOverlayObject& o) {
    RECT box;
    o.GetBoundingRect(&box);
    // Floor rounds a half centre downwards even for negative coordinates: left -3 and right 0 give
    // -2, where integer division would give -1.
    POINT anchor{int(std::floor((box.left + box.right) / 2.0)), box.top - 1};
    const ZQOverlayType type = o.GetOverlayType();
    if (type == otPolygon || type == otLine || type == otPolyLine || type == otScaleLine) {
        // Line-like objects are labelled above their highest point instead of the box centre. The
        // search starts at the box bottom, so if no point lies above it the centre x stays. Of
        // several equally high points the first wins.
        POINT best{anchor.x, box.bottom};
        for (const POINT& p : plotpane::PointsOf(o))
            if (p.y < best.y)
                best = p;
        anchor = POINT{best.x, best.y - 1};
    }
    return anchor;
}

} // namespace

namespace {

// Without a WinStruct the four size fields keep their defaults, so callers test WinStruct before
// they use the mapping.
plotpane::ScreenMapping MappingOf(const TZQImageView& view) {
    plotpane::ScreenMapping m;
    m.SourceRect = view.SourceRect;
    m.DestRect = view.DestRect;
    if (view.WinStruct) {
        m.SourceWidth = view.WinStruct->SourceWidth;
        m.SourceHeight = view.WinStruct->SourceHeight;
        m.DestWidth = view.WinStruct->DestWidth;
        m.DestHeight = view.WinStruct->DestHeight;
    }
    return m;
}

} // namespace

// Converts in place from image to screen coordinates. With no WinStruct the point stays as it is.
void TZQImageViewWithOverlay::ToScreen(POINT* p) const {
    if (WinStruct)
        *p = plotpane::ToScreen(MappingOf(*this), *p);
}

// Takes its coordinates and pen width in image terms and maps both itself, so callers must not map
// them first. Returns 1 if there is no painter or no primitive, otherwise 0, even for a shape code
// it does not draw.
int TZQImageViewWithOverlay::RenderPrim(HDC dc, const ImagePrim* prim) {
    QPainter* p = platform::PainterOfDC(dc);
    if (p == nullptr || prim == nullptr)
        return 1;
    const int width =
        WinStruct ? plotpane::ScreenPenWidth(MappingOf(*this), prim->width) : prim->width;
    POINT a{prim->x1, prim->y1};
    POINT b{prim->x2, prim->y2};
    ToScreen(&a);
    ToScreen(&b);
    p->save();
    QPen pen(prim->invert ? QColor(Qt::white) : PenColourOf(prim->colour));
    // The selection frame and the rubber band ask for width 0; the lower bound of 1 keeps the pen
    // at a real one-pixel width.
    pen.setWidth(std::max(width, 1));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->setRenderHint(QPainter::Antialiasing, false);
    // Inverting ignores the pen colour and flips the pixels already there, so the band shows on
    // light and dark images alike, and a second identical drawing would restore them.
    p->setCompositionMode(prim->invert ? QPainter::RasterOp_NotDestination
                                       : QPainter::CompositionMode_SourceOver);
    // Sorting the corners allows a drag in any direction. QRect counts both end points, while
    // drawRect paints one pixel beyond the given width: corners at 10 and 20 give a width of 11,
    // reduced to 10 below, so the outline runs from 10 to 20.
    const QRect box = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                            QPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
    // Both corner points lie on the outline.
    const QRect outline(box.left(), box.top(), box.width() - 1, box.height() - 1);
    switch (prim->shape) {
    case kLine:
        p->drawLine(a.x, a.y, b.x, b.y);
        break;
    case kRectangle:
        p->drawRect(outline);
        break;
    case kEllipse:
        p->drawEllipse(outline);
        break;
    case kCorner: {
        // Uses the unsorted points, so the bend depends on the drag direction: first vertically
        // from a to the height of b, then horizontally to b.
        const QPoint corner[3] = {QPoint(a.x, a.y), QPoint(a.x, b.y), QPoint(b.x, b.y)};
        p->drawPolyline(corner, 3);
        break;
    }
    default:
        break;
    }
    p->restore();
    return 0;
}

int TZQImageViewWithOverlay::RenderOverlay(HDC dc) {
    if (MM_IsValidImageHandle(MM_HANDLE(MMImage())) == 0)
        return 1;
    // Must run before the loop, since stamp texts and scale line lengths are computed from the
    // Details it fills.
    GetImageDetails();
    for (TTarvineOverlayObject* o = OverlayHandler->FirstRegion; o != nullptr;
         o = o->GetNextRegion()) {
        RenderObject(dc, o);
        if (OverlayHandler->GetSelectedRegions()->IsRegionSelected(o))
            RenderSelectBox(dc, o);
        RenderLabel(dc, o);
    }
    return 0;
}

int TZQImageViewWithOverlay::RenderCreate(HDC dc) {
    // A negative shape means there is no band to draw, which is not an error.
    if (FBandShape < 0)
        return 0;
    const ImagePrim band{FBand.left, FBand.top, FBand.right, FBand.bottom, 0, 0, 1, FBandShape};
    RenderPrim(dc, &band);
    return 0;
}

int TZQImageViewWithOverlay::RenderObject(HDC dc, TTarvineOverlayObject* o) {
    const COLORREF colour = o->GetOverlayColour();
    // Colour 0 means the body is not drawn, so a black object has no visible shape. RenderOverlay
    // still draws its selection frame and label.
    if (colour == 0)
        return 0;
    const std::vector<POINT> points = plotpane::PointsOf(*o);
    RECT box;
    o->GetBoundingRect(&box);
    if (o->GetOverlayType() == otPoint) {
        POINT at = points.front();
        ToScreen(&at);
        // The zoom exponent is cut towards zero, so 1.7 becomes 1 and -1.7 becomes -1.
        const int zoom = WinStruct ? int(std::trunc(WinStruct->ZoomExponent)) : 0;
        OverlayHandler->PointMarkers.Draw(dc, o->PointBitmapIndex, colour, at.x, at.y, zoom);
        return 0;
    }
    // Hands over image coordinates unmapped, as RenderPrim does the mapping.
    const auto line = [&](POINT a, POINT b, int shape = kLine) {
        const ImagePrim prim{a.x, a.y, b.x, b.y, o->LineWidth, colour, 0, shape};
        RenderPrim(dc, &prim);
    };
    switch (o->GetOverlayType()) {
    case otLine:
    case otScaleLine:
        line(points[0], points[1]);
        break;
    case otPolyLine:
    case otPolygon:
        // Joins neighbouring points; a polygon gets one more segment from last to first. Three
        // points make two segments as a polyline and three as a polygon.
        for (std::size_t i = 1; i < points.size(); ++i)
            line(points[i - 1], points[i]);
        if (o->GetOverlayType() == otPolygon)
            line(points.back(), points.front());
        break;
    case otRectangle:
        line({box.left, box.top}, {box.right, box.bottom}, kRectangle);
        break;
    case otEllipse:
        line({box.left, box.top}, {box.right, box.bottom}, kEllipse);
        break;
    case otScaleBar:
        // A non-zero type is a horizontal bar along the bottom edge, zero a vertical one along the
        // left edge. RenderLabel makes the same test to place the text, so the two must change
        // together.
        if (o->ScaleBarType != 0)
            line({box.left, box.bottom}, {box.right, box.bottom});
        else
            line({box.left, box.top}, {box.left, box.bottom});
        break;
    // Text and stamp objects end up here; what is seen of them is drawn by RenderLabel.
    default:
        break;
    }
    return 0;
}

int TZQImageViewWithOverlay::RenderSelectBox(HDC dc, TTarvineOverlayObject* o) {
    RECT box;
    o->GetBoundingRect(&box);
    // The frame is widened by one before mapping, so the gap is one image pixel, not one screen
    // pixel: a box from 10 to 20 is framed from 9 to 21.
    const ImagePrim frame{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1, 0,
                          0xFFFFFF,     0,           kRectangle};
    RenderPrim(dc, &frame);
    return 0;
}

int TZQImageViewWithOverlay::RenderLabel(HDC dc, TTarvineOverlayObject* o) {
    QPainter* p = platform::PainterOfDC(dc);
    if (p == nullptr)
        return 1;
    const ZQOverlayType type = o->GetOverlayType();
    // Scale bars and scale lines get their text from their size, so an empty label must not end
    // the drawing for them as it does for the other types.
    const bool measured = type == otScaleBar || type == otScaleLine;
    std::string text;
    if (!measured) {
        text = plotpane::LabelOf(*o);
        if (text.empty())
            return 0;
    }
    if (type == otStamp) {
        bool value = false, name = false, units = false;
        o->GetStampSelection(&value, &name, &units);
        text = GetStamp(text, value, name, units);
        // May move the object's last point, so it has to come before the bounding box is read
        // below. Drawing a stamp can therefore change the object.
        AdjustStampSize(dc, text, o);
    }
    RECT box;
    o->GetBoundingRect(&box);
    POINT anchor = LabelAnchor(*o);
    // Compared in image coordinates, before mapping. Adding 2 turns one pixel above the edge into
    // one below: a box top of 0 gives -1, which becomes 1 if it is under the threshold.
    if (anchor.y < plotpane::LabelThreshold(ImageZoomFactor()))
        anchor.y += 2;
    ToScreen(&anchor);
    p->save();
    p->setFont(FontOf(*o, p->font()));
    p->setPen(PenColourOf(o->GetOverlayColour()));
    p->setBackgroundMode(Qt::TransparentMode);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const auto at = [&](int x, int y, const std::string& line) {
        // The anchor is the text's top left corner. The huge rectangle only keeps the text from
        // being clipped.
        p->drawText(QRect(x, y, 1 << 15, 1 << 15), Qt::AlignLeft | Qt::AlignTop,
                    QString::fromLocal8Bit(line.c_str()));
    };
    if (type == otText || type == otStamp) {
        if (!text.empty()) {
            // Only the corner is mapped. Width and height stay unscaled, as in AdjustStampSize,
            // which compares them directly with font metrics.
            POINT corner{box.left, box.top};
            ToScreen(&corner);
            p->drawText(
                QRect(corner.x, corner.y, box.right - box.left + 1, box.bottom - box.top + 1),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                QString::fromLocal8Bit(text.c_str()));
        }
    } else if (type == otScaleBar) {
        // Fills in missing bar sizes before they are printed below.
        CheckCalibratedValues(o);
        POINT a{box.left, box.top};
        POINT b{box.right, box.bottom};
        ToScreen(&a);
        ToScreen(&b);
        if (o->ScaleBarType != 0)
            at((a.x + b.x) / 2, b.y + o->LineWidth, ConvertFloatToString(o->ScaleBarWidth) + " um");
        else
            at(a.x + o->LineWidth, (a.y + b.y) / 2,
               ConvertFloatToString(o->ScaleBarHeight) + " um");
    } else if (type == otScaleLine) {
        // The diagonal of the bounding box is the length of the line. With 30 by 40 pixels at 0.5
        // each way, 15 and 20 give 25.
        const double dx = (box.right - box.left) * Details->XResolution;
        const double dy = (box.bottom - box.top) * Details->YResolution;
        at(anchor.x, anchor.y, ConvertFloatToString(std::sqrt(dx * dx + dy * dy)) + " um");
    } else if (OverlayHandler->LabelVisible) {
        // LabelVisible governs just these ordinary labels; texts, stamps and measured lengths are
        // drawn regardless of it.
        at(anchor.x, anchor.y, text);
    }
    p->restore();
    return 0;
}

// Refreshes the shared Details from the image and the current ViewPosition. GetStamp and the scale
// line label read them, so call this first. The result is 1 in every case.
int TZQImageViewWithOverlay::GetImageDetails() {
    plotpane::ImageDetails& d = *Details;
    const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
    char buffer[1024] = {};
    if (MM_GetName(image, buffer) != nullptr)
        d.ImageName = buffer;
    const QLocale locale = QLocale::system();
    // Taken once, so that time and date belong to the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    d.CurrentTime = locale.toString(now.time(), QLocale::LongFormat).toStdString();
    d.CurrentDate = locale.toString(now.date(), QLocale::ShortFormat).toStdString();
    d.XResolution = MM_GetXres(image);
    d.YResolution = MM_GetYres(image);
    MM_STAMP stamp{};
    MM_GetStamp(image, &stamp, ViewPosition);
    d.EventText.clear();
    // Dimensions 2 to 9 fill slots 0 to 7.
    for (int dim = 2; dim <= 9; ++dim) {
        const std::size_t i = std::size_t(dim - 2);
        // Emptied before each query so that text from the previous one cannot be taken for this
        // answer.
        buffer[0] = '\0';
        d.DimNames[i] = MM_GetDimName(image, dim, buffer) != nullptr ? buffer : "";
        buffer[0] = '\0';
        d.DimUnits[i] = MM_GetUnits(image, dim, buffer) != nullptr ? buffer : "";
        // Position times step plus origin: position 5 with resolution 0.2 and origin 1 gives 2.
        d.StampValues[i] =
            stamp.SpatialPosition[i] * MM_GetResolution(image, dim) + MM_GetOrigin(image, dim);
        if (platform::EqualsNoCase(d.DimNames[i], "event")) {
            d.EventText.clear();
            // A value of 0 looks up no marker and leaves the event text empty.
            if (d.StampValues[i] != 0.0) {
                char text[64] = {};
                SP_GetInfoString(image, "Event Markers",
                                 plotpane::MarkerKey(d.StampValues[i]).c_str(), text, sizeof text);
                d.EventText = text;
            }
        }
    }
    char date[16] = {}, time[16] = {};
    SP_GetInfoString(image, "Created", "Date", date, sizeof date);
    SP_GetInfoString(image, "Created", "Time", time, sizeof time);
    d.CreatedDate = date;
    d.CreatedTime = time;
    return 1;
}

std::string TZQImageViewWithOverlay::GetStamp(const std::string& title, bool showValue,
                                              bool showName, bool showUnits) const {
    // If StampText yields nothing, the title is returned unchanged.
    return plotpane::StampText(*Details, title, showValue, showName, showUnits).value_or(title);
}

std::string TZQImageViewWithOverlay::Convert_ms_to_hmsms(int milliseconds) {
    return plotpane::MsToHmsms(milliseconds);
}

// The second argument has no effect on the result.
std::string TZQImageViewWithOverlay::ConvertFloatToString(double value, int) {
    return plotpane::ConvertFloatToString(value);
}

int TZQImageViewWithOverlay::CheckCalibratedValues(TTarvineOverlayObject* o) {
    // If only one of the two sizes is zero, the code below still recomputes both, so the one
    // already set may be replaced.
    if (o->GetOverlayType() != otScaleBar || (o->ScaleBarWidth != 0.0 && o->ScaleBarHeight != 0.0))
        return 1;
    const MM_IMAGE_HANDLE image = MM_IMAGE_HANDLE(MMImage());
    const double xres = MM_GetXres(image);
    const double yres = MM_GetYres(image);
    POINT p0{}, p1{};
    o->GetPoint(&p0, 0);
    o->GetPoint(&p1, 1);
    const int w = p1.x - p0.x + 1;
    // Both end pixels count in w. The size is stored only if it reaches a whole unit: 100 pixels
    // at 0.5 store 50, while 5 pixels at 0.1 truncate to 0 and leave the width alone. The test for
    // zero also protects the division.
    if (xres != 0.0 && std::fabs(std::trunc(w * xres)) / xres > 1)
        o->ScaleBarWidth = xres * w;
    const int h = p1.y - p0.y + 1;
    if (yres != 0.0 && std::fabs(std::trunc(h * yres)) / yres > 1)
        o->ScaleBarHeight = yres * h;
    return 1;
}

// Returns 1 with the size in out, or 0 with out untouched, for example for other object types,
// empty text or no back surface.
int TZQImageViewWithOverlay::CalculateTextWidthAndHeight(TTarvineOverlayObject* o, TextSize* out) {
    const ZQOverlayType type = o->GetOverlayType();
    std::string text = plotpane::LabelOf(*o);
    if ((type != otText && type != otStamp) || text.empty() || !WinStruct ||
        !WinStruct->BackSurface)
        return 0;
    // This call does not come through RenderOverlay, so the details a stamp shows are refreshed
    // here.
    GetImageDetails();
    const HDC dc = WinStruct->BackSurface->GetDC();
    QPainter* p = dc != 0 ? platform::PainterOfDC(dc) : nullptr;
    if (p == nullptr)
        return 0;
    if (type == otStamp) {
        bool value = false, name = false, units = false;
        o->GetStampSelection(&value, &name, &units);
        text = GetStamp(text, value, name, units);
    }
    const QFontMetrics metrics(FontOf(*o, p->font()));
    // Measures the whole text as a single line; wrapping is not considered.
    out->cx = metrics.horizontalAdvance(QString::fromLocal8Bit(text.c_str()));
    out->cy = metrics.height();
    WinStruct->BackSurface->ReleaseDC(dc);
    return 1;
}

int TZQImageViewWithOverlay::AdjustStampSize(HDC dc, const std::string& text,
                                             TTarvineOverlayObject* o) {
    QPainter* p = platform::PainterOfDC(dc);
    if (p == nullptr)
        return 0;
    POINT p0{}, p1{};
    o->GetPoint(&p0, 0);
    o->GetPoint(&p1, 1);
    const int w = p1.x - p0.x + 1;
    const int h = p1.y - p0.y + 1;
    // Keeps the starting corner at least 5 pixels inside the right and bottom borders and never
    // negative: in an image 100 wide, 98 becomes 95. The object's first point itself is not moved.
    const POINT c{std::max(0, std::min(p0.x, o->GetImageWidth() - 5)),
                  std::max(0, std::min(p0.y, o->GetImageHeight() - 5))};
    const QFontMetrics metrics(FontOf(*o, p->font()));
    const int tw = metrics.horizontalAdvance(QString::fromLocal8Bit(text.c_str()));
    const int th = metrics.height();
    if (w >= tw && h >= th)
        return 0;
    // One dimension being too small resets both, so a box that was too wide but too low also gets
    // narrower. Starting at 10 with a text width of 50, the last point goes to 60, an inclusive
    // width of 51, so the next call finds that width sufficient.
    o->SetLastPoint(POINT{c.x + tw, c.y + th});
    return 1;
}
