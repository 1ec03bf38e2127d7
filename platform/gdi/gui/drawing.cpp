// Lines, shapes, pixels and text on device contexts, pens, the window
// rectangle, and the recording of drawing calls that tests read back.
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "gdi_objects.h"
#include "platform/window_handles.h"

namespace {

// The mutex guards both the flag and the list, so a call is either wholly in a recording or not in
// it.
struct Recording {
    std::mutex mutex;
    bool active = false;
    std::vector<platform::GdiCall> calls;
};

// Allocated once and never deleted, so calls made during static destruction still find it.
Recording& recording() {
    static Recording* instance = new Recording;
    return *instance;
}

using platform::gdi::Context;
using platform::gdi::Table;

COLORREF RefOf(const QColor& c) {
    return platform::ColorrefOfQRgb(c.rgb());
}

QColor ColourOf(COLORREF c) {
    return QColor(platform::QRgbOfColorref(c));
}

// The pen and brush in force: the selected ones, else a black pen of width
// 1 and a white brush.
platform::gdi::Pen PenOf(const Context& c) {
    // The lookup is also null for a deleted handle or one naming another kind of object, so those
    // fall back to the default pen too.
    const auto* pen = Table::instance().object<platform::gdi::Pen>(c.pen);
    return pen ? *pen : platform::gdi::Pen{};
}

COLORREF BrushOf(const Context& c) {
    const auto* brush = Table::instance().object<platform::gdi::Brush>(c.brush);
    return brush ? RefOf(brush->colour) : RGB(255, 255, 255);
}

// A drawing call on `dc`: recorded with the pen and brush in force, then
// handed its painter (null for a recording context, which draws nothing).
// False when the context is unknown or paints nowhere.
template <class F> BOOL Draw(HDC dc, const char* name, std::vector<int> args, F&& paint) {
    Context* c = Table::instance().context(dc);
    if (!c)
        return 0;
    // Recording comes before the painter check, so a call on a known context that paints nowhere
    // is still listed although it returns 0. `args` is moved away here; painters work from their
    // own captured values.
    platform::gdi::Record({name, dc, std::move(args), PenOf(*c).colour, BrushOf(*c), 0, {}});
    QPainter* p = platform::gdi::PainterOf(*c);
    if (!p)
        return c->recordOnly ? 1 : 0;
    paint(*c, *p);
    return 1;
}

// Sets the painter's pen anew for each shape, so nothing depends on what an earlier call left
// behind. Styles other than null, dash and dot are drawn solid.
void ApplyPen(const Context& c, QPainter& p) {
    const platform::gdi::Pen pen = PenOf(c);
    if (pen.style == PS_NULL) {
        p.setPen(Qt::NoPen);
        return;
    }
    QPen q(ColourOf(pen.colour));
    q.setWidth(pen.width);
    q.setStyle(pen.style == PS_DASH  ? Qt::DashLine
               : pen.style == PS_DOT ? Qt::DotLine
                                     : Qt::SolidLine);
    p.setPen(q);
}

// The pixels of the line from a to b without b, as a one-pixel pen covers
// them (Bresenham).
void LinePixels(QPainter& p, QPoint a, QPoint b) {
    // dy is kept negative so that one error term serves both axes. From (0,0) to (3,1) the error
    // starts at 3 - 1 = 2 and the points are (0,0), (1,0) and (2,1); the end (3,1) stops the loop
    // before it is added.
    const int dx = std::abs(b.x() - a.x());
    const int dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    int error = dx + dy;
    std::vector<QPoint> points;
    QPoint at = a;
    while (at != b) {
        points.push_back(at);
        // Both tests use the same doubled error, taken before either step changes it; when both
        // hold, the point moves diagonally.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            at.rx() += sx;
        }
        if (e2 <= dx) {
            error += dx;
            at.ry() += sy;
        }
    }
    if (!points.empty())
        p.drawPoints(points.data(), static_cast<int>(points.size()));
}

} // namespace

namespace platform {

// A COLORREF holds red in its lowest byte, a QRgb holds blue there, so the outer channels change
// places: 0x000000FF becomes 0xFFFF0000, with alpha set to opaque.
std::uint32_t QRgbOfColorref(COLORREF colour) {
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The way back drops alpha, as a COLORREF made by RGB leaves its top byte 0.
COLORREF ColorrefOfQRgb(std::uint32_t rgb) {
    return RGB(BYTE(qRed(rgb)), BYTE(qGreen(rgb)), BYTE(qBlue(rgb)));
}

namespace gdi {

void Record(GdiCall call) {
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    if (r.active)
        r.calls.push_back(std::move(call));
}

} // namespace gdi

// Starting again while a recording runs discards the calls gathered so far.
void StartGdiRecording() {
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    r.calls.clear();
    r.active = true;
}

// Hands the list to the caller and leaves recording off; the lock is held until the list has been
// moved out.
std::vector<GdiCall> StopGdiRecording() {
    Recording& r = recording();
    std::lock_guard lock(r.mutex);
    r.active = false;
    return std::move(r.calls);
}

// The context gets neither device nor painter. Draw sees recordOnly and reports success, so code
// under test runs as if it had drawn.
HDC CreateRecordingDC() {
    auto context = std::make_unique<gdi::Context>();
    context->recordOnly = true;
    return gdi::Table::instance().addContext(std::move(context));
}

} // namespace platform

extern "C" {

// Needs no painter, so it succeeds on any known context. The old position must be stored before
// the new one replaces it.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    Context* c = Table::instance().context(dc);
    if (!c)
        return 0;
    if (previous)
        *previous = POINT{c->position.x(), c->position.y()};
    c->position = QPoint(x, y);
    platform::gdi::Record({"MoveToEx", dc, {x, y}, PenOf(*c).colour, BrushOf(*c), 0, {}});
    return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
    const BOOL drawn = Draw(dc, "LineTo", {x, y}, [&](Context& c, QPainter& p) {
        ApplyPen(c, p);
        const platform::gdi::Pen pen = PenOf(c);
        if (pen.style == PS_NULL)
            return;
        // Thin solid lines are plotted pixel by pixel to leave out the end point; wider or
        // patterned ones go to Qt.
        if (pen.width <= 1 && pen.style == PS_SOLID)
            LinePixels(p, c.position, QPoint(x, y));
        else
            p.drawLine(c.position, QPoint(x, y));
    });
    // The position moves only after Draw, because the painter reads it as the line's start. It
    // moves even when nothing was painted, so a chain of LineTo calls stays connected in a
    // recording or with a null pen.
    if (Context* c = Table::instance().context(dc))
        c->position = QPoint(x, y);
    return drawn;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return Draw(dc, "Rectangle", {left, top, right, bottom}, [&](Context& c, QPainter& p) {
        ApplyPen(c, p);
        p.setBrush(ColourOf(BrushOf(c)));
        // Right and bottom are exclusive, and Qt's outline reaches one pixel past the rectangle's
        // width and height. For 0, 0, 10, 10 the corners give a width of 10, the adjustment makes
        // it 9, and a one-pixel pen then covers columns 0 to 9.
        p.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                       .normalized()
                       .adjusted(0, 0, -1, -1));
    });
}

// Uses the same box arithmetic as Rectangle, so both shapes fill the same bounds.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return Draw(dc, "Ellipse", {left, top, right, bottom}, [&](Context& c, QPainter& p) {
        ApplyPen(c, p);
        p.setBrush(ColourOf(BrushOf(c)));
        p.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                          .normalized()
                          .adjusted(0, 0, -1, -1));
    });
}

// Bad input is refused before Draw, so it leaves no record. The recorded arguments alternate x and
// y, two per corner.
BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (!points || count < 2)
        return 0;
    std::vector<int> args;
    std::vector<QPoint> corners;
    for (int i = 0; i < count; ++i) {
        args.push_back(points[i].x);
        args.push_back(points[i].y);
        corners.emplace_back(points[i].x, points[i].y);
    }
    return Draw(dc, "Polygon", std::move(args), [&](Context& c, QPainter& p) {
        ApplyPen(c, p);
        p.setBrush(ColourOf(BrushOf(c)));
        // With the odd-even rule, areas the outline encloses twice stay unfilled.
        p.drawPolygon(corners.data(), count, Qt::OddEvenFill);
    });
}

// Fills a 1 x 1 rectangle, so pen and brush play no part. Failure gives 0xFFFFFFFF, which no
// colour built by RGB can equal.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    const BOOL ok = Draw(dc, "SetPixel", {x, y, static_cast<int>(colour)},
                         [&](Context&, QPainter& p) { p.fillRect(x, y, 1, 1, ColourOf(colour)); });
    return ok ? colour : 0xFFFFFFFFu;
}

// Does its own lookup and recording because Draw has no place for the string in its record.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
    if (!text || length < 0)
        return 0;
    const std::string s(text, static_cast<std::size_t>(length));
    Context* c = Table::instance().context(dc);
    if (!c)
        return 0;
    platform::gdi::Record({"TextOutA", dc, {x, y}, PenOf(*c).colour, BrushOf(*c), 0, s});
    QPainter* p = platform::gdi::PainterOf(*c);
    if (!p)
        return c->recordOnly ? 1 : 0;
    p->setPen(Qt::black);
    // Qt places text by its baseline, so the ascent is added to make y the top of the line.
    p->drawText(QPoint(x, y + p->fontMetrics().ascent()), QString::fromLatin1(s.c_str()));
    return 1;
}

BOOL GetWindowRect(HWND window, RECT* out) {
    auto* w = qobject_cast<QWidget*>(platform::ObjectOf(window));
    if (!w || !out)
        return 0;
    const QRect frame = w->frameGeometry();
    // A child's frame geometry is relative to its parent, so its corner is mapped to the screen; a
    // top-level frame is already in screen coordinates. Adding width and height makes right and
    // bottom exclusive.
    const QPoint topLeft = w->isWindow() ? frame.topLeft() : w->mapToGlobal(QPoint(0, 0));
    *out =
        RECT{topLeft.x(), topLeft.y(), topLeft.x() + frame.width(), topLeft.y() + frame.height()};
    return 1;
}

} // extern "C"
