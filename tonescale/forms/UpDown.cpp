/*
 * Turns clicks on two arrow buttons, or calls to press, into one-unit moves of a clamped position,
 * and reports them through optional callbacks.
 */
#include "UpDown.h"

#include <algorithm>

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), upButton(new QToolButton(this)), downButton(new QToolButton(this)) {
    upButton->setArrowType(Qt::UpArrow);
    downButton->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {upButton, downButton}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        const bool up = b == upButton;
        connect(b, &QToolButton::pressed, this, [this] {
            if (OnMouseDown)
                OnMouseDown();
        });
        connect(b, &QToolButton::clicked, this, [this, up] { step(up); });
        connect(b, &QToolButton::released, this, [this] {
            if (OnMouseUp)
                OnMouseUp();
        });
    }
}

void UpDown::setLimits(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs its bounds in order;
    // limits 5 and 3 become 5 and 5.
    maximum_ = std::max(minimum, maximum);
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::press(bool up) {
    if (OnMouseDown)
        OnMouseDown();
    step(up);
    if (OnMouseUp)
        OnMouseUp();
}

void UpDown::step(bool up) {
    // The move comes first so that OnClick reads the new position; at a limit the position stays
    // put but OnClick still runs.
    setPosition(position_ + (up ? 1 : -1));
    if (OnClick)
        OnClick(up);
}

void UpDown::resizeEvent(QResizeEvent*) {
    // The lower button takes an odd pixel: 25 splits into 12 and 13.
    const int half = height() / 2;
    upButton->setGeometry(0, 0, width(), half);
    downButton->setGeometry(0, half, width(), height() - half);
}
