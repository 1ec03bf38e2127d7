/*
 * Computes window sizes and positions for an MDI area and applies them once, at a frame's first
 * show. PlaceWhenShown attaches an event filter to the frame; its Show event leads to
 * placeNewFrame, which enlarges a chart and then pulls the frame inside the viewport.
 */
#include "forms/WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace window_placement {

QSize ReadableFrameSize(QSize frame, QSize plot, QSize area) {
    // What the frame adds around the plot: a 300 by 250 frame with a 280 by 200 plot adds 20 by
    // 50, so it asks for 660 by 450. An area 600 wide cuts that to 600 by 450.
    const QSize extra = frame - plot;
    return (kReadablePlot + extra).expandedTo(frame).boundedTo(area);
}

QSize DatabaseFrameSize(QSize area) {
    return area.boundedTo({900, 600});
}

QRect InsideArea(QRect frame, QSize area) {
    // Shrinking comes first, so the upper bounds passed to clamp cannot fall below 0. In a 1000 by
    // 600 area, a 400 by 300 frame at (700, -20) moves to (600, 0).
    frame.setSize(frame.size().boundedTo(area));
    frame.moveLeft(std::clamp(frame.left(), 0, area.width() - frame.width()));
    frame.moveTop(std::clamp(frame.top(), 0, area.height() - frame.height()));
    return frame;
}

namespace {

// The frame's layouts pass its size on to the plot now.
void layOut(QMdiSubWindow* frame) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (frame->layout() != nullptr)
        frame->layout()->activate();
    if (frame->widget()->layout() != nullptr)
        frame->widget()->layout()->activate();
}

void placeNewFrame(QMdiSubWindow* frame) {
    QMdiArea* area = frame->mdiArea();
    if (area == nullptr || frame->widget() == nullptr || frame->isMaximized() ||
        frame->isMinimized())
        return;
    const QSize room = area->viewport()->size();
    if (room.isEmpty())
        return;
    if (const QWidget* plot = frame->widget()->findChild<QWidget*>("DBChart1")) {
        // What the frame adds around the plot settles once the plot has
        // the frame's size: a few rounds at most.
        for (int round = 0; round < 4; ++round) {
            layOut(frame);
            const QSize size = ReadableFrameSize(frame->size(), plot->size(), room);
            if (size == frame->size())
                break;
            frame->resize(size);
        }
    }
    const QRect inside = InsideArea(frame->geometry(), room);
    if (inside != frame->geometry())
        frame->setGeometry(inside);
}

// Lives on the frame until its first show.
class PlaceOnFirstShow : public QObject {
public:
    explicit PlaceOnFirstShow(QMdiSubWindow* frame) : QObject(frame), frame_(frame) {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == frame_ && event->type() == QEvent::Show) {
            // Removed before placing, so later shows leave the window where the user put it.
            frame_->removeEventFilter(this);
            placeNewFrame(frame_);
            // Deferred because the object is still running its own filter.
            deleteLater();
        }
        return false;
    }

private:
    QMdiSubWindow* frame_;
};

} // namespace

void PlaceWhenShown(QMdiSubWindow* frame) {
    new PlaceOnFirstShow(frame);
}

} // namespace window_placement
