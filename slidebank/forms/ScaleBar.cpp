/*
 * Paints a distance scale from hasBar_ and length_, which setLength and clear change before asking
 * for a repaint. Without a bar nothing is painted, but the widget keeps its fixed height.
 */
#include "forms/ScaleBar.h"

#include <QPainter>

#include <algorithm>

ScaleBar::ScaleBar(QWidget* parent, Marks marks) : QWidget(parent), marks_(marks) {
    setFixedHeight(fontMetrics().height() + 10);
}

void ScaleBar::setLength(double length) {
    hasBar_ = true;
    length_ = length;
    update();
}

void ScaleBar::clear() {
    hasBar_ = false;
    length_ = 0;
    update();
}

void ScaleBar::paintEvent(QPaintEvent*) {
    if (!hasBar_)
        return;
    QPainter painter(this);
    const int bar = width() - 3;
    const QColor red(255, 0, 0);
    if (marks_ == Marks::Bar) {
        painter.fillRect(1, 1, bar, 4, red);
    } else {
        constexpr int kPoint = 4;
        painter.fillRect(1, 1, kPoint, kPoint, red);
        // At a width of 103 the bar is 100 pixels long and covers 1 to 100; the right point starts
        // at 97 and ends at 100 too. The lower bound of 1 keeps it inside a very narrow widget.
        painter.fillRect(std::max(1, bar + 1 - kPoint), 1, kPoint, kPoint, red);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    const int baseline = 6 + fontMetrics().ascent();
    painter.drawText(1, baseline, "0");
    // Four significant digits: 123.456 is written as 123.5.
    const QString end = QString::number(length_, 'g', 4);
    painter.drawText(std::max(1, bar + 1 - fontMetrics().horizontalAdvance(end)), baseline, end);
}
