#include "forms/ScaleBar.h"

#include <QPainter>

ScaleBar::ScaleBar(QWidget* parent) : QWidget(parent) {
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
    painter.fillRect(1, 1, bar, 4, QColor(255, 0, 0));
    painter.setPen(palette().color(QPalette::WindowText));
    const int baseline = 6 + fontMetrics().ascent();
    painter.drawText(1, baseline, "0");
    const QString end = QString::number(length_, 'g', 4);
    painter.drawText(std::max(1, bar + 1 - fontMetrics().horizontalAdvance(end)), baseline, end);
}
