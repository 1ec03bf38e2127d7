/*
 * Translates the actions of a Qt scroll bar into scroll codes and passes them to a receiver in a
 * direct call. The receiver and the bar must outlive the connection.
 */
#include "scroll_bars.h"

#include <QScrollBar>

#include "disk_figures.h"

namespace imagelists {

namespace {

int ScrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return kLineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
        return kLineRight;
    case QAbstractSlider::SliderPageStepSub:
        return kPageLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return kPageRight;
    case QAbstractSlider::SliderToMinimum:
        return kLeft;
    case QAbstractSlider::SliderToMaximum:
        return kRight;
    // Dragging (SliderMove) lands here; the reported position then matters.
    default:
        return kThumbTrack;
    }
}

} // namespace

void ConnectHorizontalScroll(QWidget* dialog, platform::MessageReceiver& receiver,
                             QScrollBar* bar) {
    // Qt emits this before value() is updated, hence sliderPosition(). WORD keeps 16 bits, so
    // positions must lie in 0 to 65535.
    QObject::connect(bar, &QScrollBar::actionTriggered, dialog, [&receiver, bar](int action) {
        // The slider has already moved; the message carries the request.
        receiver.WindowMessage(
            kWmHScroll, MAKEWPARAM(WORD(ScrollCodeOf(action)), WORD(bar->sliderPosition())), 0);
    });
}

} // namespace imagelists
