/*
 * Looks up the screen under a point and moves the window only if the placement rule changes its
 * coordinates.
 */
#include "KeepOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "chart_placement.h"

namespace plotpane {

void KeepWindowOnScreen(QWidget* window, int top, int left) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(left, top));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    int newTop = top;
    int newLeft = left;
    // QRect::right() is left + width - 1, so 1920 pixels from 0 give 1919; adding 1 makes the edge
    // exclusive.
    chart::KeepOnScreen({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, newTop,
                        newLeft);
    if (newTop != top || newLeft != left)
        window->move(newLeft, newTop);
}

} // namespace plotpane
