/*
 * Paints the colour shape and keeps the arrow pair's position and edit box in step. Both arrows go
 * through SetPosition, so clamping and the text update happen in one place; text typed into the
 * edit is not read back.
 */
#include "edit_region_controls.h"

#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace plotpane {

ColourShape::ColourShape(QWidget* parent) : QWidget(parent) {}

void ColourShape::SetBrush(QColor colour) {
    brush_ = colour;
    update();
}

void ColourShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(brush_);
    // The outline reaches one pixel past the rectangle's size, so a 20-pixel width is drawn as 19
    // to keep the right line visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ColourShape::mousePressEvent(QMouseEvent*) {
    if (OnMouseDown)
        OnMouseDown();
}

UpDown::UpDown(QWidget* parent, QLineEdit* associate, int minimum, int maximum)
    : QWidget(parent), associate_(associate), up_(new QToolButton(this)),
      down_(new QToolButton(this)), minimum_(minimum), maximum_(maximum) {
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { SetPosition(position_ + 1); });
    connect(down_, &QToolButton::clicked, this, [this] { SetPosition(position_ - 1); });
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

void UpDown::SetPosition(int position) {
    // Needs minimum_ <= maximum_. With bounds 1 to 5, stepping down from 1 asks for 0 and stays at
    // 1.
    position_ = std::clamp(position, minimum_, maximum_);
    if (associate_ != nullptr)
        associate_->setText(QString::number(position_));
}

} // namespace plotpane
