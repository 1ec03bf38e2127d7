/*
 * Answers window calls on Qt widgets: client size, title, repainting, style bits and scroll bars.
 * Each call looks its handle up afresh and returns 0 when the object is missing or of the wrong
 * kind. Client size and style bits share one test for visible scroll bars, so the two agree with
 * each other.
 */
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <cstring>

#include "platform/gdi.h"
#include "platform/window_handles.h"

namespace {

QWidget* WidgetOf(HWND window) {
    return qobject_cast<QWidget*>(platform::ObjectOf(window));
}

// Null for a widget that is no scroll area and for any bar code but the two named, so callers need
// just one check.
QScrollBar* BarOf(HWND window, int bar) {
    auto* area = qobject_cast<QAbstractScrollArea*>(platform::ObjectOf(window));
    if (!area)
        return nullptr;
    if (bar == SB_HORZ)
        return area->horizontalScrollBar();
    if (bar == SB_VERT)
        return area->verticalScrollBar();
    return nullptr;
}

// Whether the area shows the bar: by its policy and range, which hold at
// once, where the widget's own visibility follows only at the next layout.
bool BarShown(const QAbstractScrollArea& area, Qt::Orientation orientation) {
    const Qt::ScrollBarPolicy policy = orientation == Qt::Horizontal
                                           ? area.horizontalScrollBarPolicy()
                                           : area.verticalScrollBarPolicy();
    const QScrollBar* bar =
        orientation == Qt::Horizontal ? area.horizontalScrollBar() : area.verticalScrollBar();
    // An as-needed bar with equal minimum and maximum counts as hidden, and an always-off policy
    // fails both tests.
    return policy == Qt::ScrollBarAlwaysOn ||
           (policy == Qt::ScrollBarAsNeeded && bar->maximum() > bar->minimum());
}

} // namespace

extern "C" {

BOOL GetClientRect(HWND window, RECT* out) {
    QWidget* w = WidgetOf(window);
    if (!w || !out)
        return 0;
    QSize size = w->size();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        // The client area is the frame's inside less the bars it shows.
        size = area->contentsRect().size();
        // One extent serves both directions: a vertical bar costs width, a horizontal one height.
        // An inside of 300 x 200 with only a vertical bar of 16 leaves 284 x 200.
        const int extent = GetSystemMetrics(SM_CXVSCROLL);
        if (BarShown(*area, Qt::Vertical))
            size.rwidth() -= extent;
        if (BarShown(*area, Qt::Horizontal))
            size.rheight() -= extent;
    }
    *out = RECT{0, 0, std::max(0, size.width()), std::max(0, size.height())};
    return 1;
}

BOOL SetWindowText(HWND window, const char* text) {
    QWidget* w = WidgetOf(window);
    if (!w)
        return 0;
    // A null text clears the title.
    w->setWindowTitle(QString::fromUtf8(text ? text : ""));
    return 1;
}

int GetWindowText(HWND window, char* out, int size) {
    QWidget* w = WidgetOf(window);
    if (!w || !out || size <= 0)
        return 0;
    const QByteArray text = w->windowTitle().toUtf8();
    // One byte is kept for the terminator: with size 5, "Window" is stored as "Wind" and 4 is
    // returned.
    const int n = std::min(int(text.size()), size - 1);
    std::memcpy(out, text.constData(), std::size_t(n));
    out[n] = '\0';
    return n;
}

BOOL InvalidateRect(HWND window, const RECT* area, BOOL) {
    QWidget* w = WidgetOf(window);
    if (!w)
        return 0;
    // A scroll area shows its content on the viewport, a widget of its own, so that is the one to
    // repaint.
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(w))
        w = scroll->viewport();
    // RECT's right and bottom are exclusive while QRect's corners are inclusive, hence the - 1. A
    // null area repaints everything.
    if (area)
        w->update(QRect(QPoint(area->left, area->top), QPoint(area->right - 1, area->bottom - 1)));
    else
        w->update();
    return 1;
}

// Only the two scroll bits are ever set, so 0 can mean no visible bars as well as failure.
LONG GetWindowLong(HWND window, int index) {
    auto* area = qobject_cast<QAbstractScrollArea*>(platform::ObjectOf(window));
    if (!area || index != GWL_STYLE)
        return 0;
    LONG style = 0;
    if (BarShown(*area, Qt::Horizontal))
        style |= WS_HSCROLL;
    if (BarShown(*area, Qt::Vertical))
        style |= WS_VSCROLL;
    return style;
}

int GetSystemMetrics(int index) {
    if (index != SM_CXVSCROLL && index != SM_CYHSCROLL)
        return 0;
    // The style belongs to QApplication; without one, a fixed extent is returned so that sizes can
    // still be computed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 16;
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
    QScrollBar* b = BarOf(window, bar);
    if (!b)
        return 0;
    // Qt pulls the current value into the new range, so the position may change here too.
    b->setRange(minimum, maximum);
    return 1;
}

BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
    QScrollBar* b = BarOf(window, bar);
    // Both outputs are required; neither is written if one is missing.
    if (!b || !minimum || !maximum)
        return 0;
    *minimum = b->minimum();
    *maximum = b->maximum();
    return 1;
}

int GetScrollPos(HWND window, int bar) {
    QScrollBar* b = BarOf(window, bar);
    return b ? b->value() : 0;
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
    QScrollBar* b = BarOf(window, bar);
    if (!b)
        return 0;
    // Read before setValue overwrites it. Qt clamps the new position, so the range must be set
    // first: with 0 to 100, asking for 150 gives 100.
    const int previous = b->value();
    b->setValue(position);
    return previous;
}

} // extern "C"
