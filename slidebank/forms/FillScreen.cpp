/*
 * Keeps an event filter on the window's native window until its first exposure, then compares the
 * frame with the screen once and removes itself. The filter is a child of the window and goes with
 * it.
 */
#include "forms/FillScreen.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window's native window for its first exposure, once.
class FillOnFirstExpose : public QObject {
public:
    explicit FillOnFirstExpose(QWidget* window) : QObject(window), window_(window) {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWindow* native = window_->windowHandle();
        // Expose events also arrive when a window becomes hidden, so the filter keeps waiting
        // until it is really exposed.
        if (watched != native || event->type() != QEvent::Expose || !native->isExposed())
            return false;
        native->removeEventFilter(this);
        deleteLater();
        if (window_->isMinimized() || window_->isFullScreen() || window_->screen() == nullptr)
            return false;
        const QRect area = window_->screen()->availableGeometry();
        // setGeometry sets the inside of the frame, so the margins come off: 1080 high with a
        // title bar of 30 leaves 1050.
        if (!window_->frameGeometry().contains(area))
            window_->setGeometry(area.marginsRemoved(native->frameMargins()));
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void FillScreenWhereNotMaximised(QWidget* window) {
    window->winId(); // the native window, to be watched from its first exposure
    new FillOnFirstExpose(window);
}
