// The program's first screen.
#include "forms/Tfrm_Viewer.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "forms/WindowPlacement.h"

namespace {

// The area has its final size only once the window system has answered the
// maximising show, in the first event-loop turn. Database windows opened
// before that take the size the area gets, at each of its resizes up to its
// first paint, so that the window is painted once, with the database in it.
class FollowAreaUntilPainted : public QObject {
public:
    explicit FollowAreaUntilPainted(QMdiArea* area) : QObject(area), area_(area) {
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != area_->viewport())
            return false;
        if (event->type() == QEvent::Resize) {
            for (QMdiSubWindow* frame : area_->subWindowList()) {
                if (frame->isMaximized() || frame->isMinimized())
                    continue;
                frame->resize(window_placement::DatabaseFrameSize(area_->size()));
                frame->setGeometry(
                    window_placement::InsideArea(frame->geometry(), area_->viewport()->size()));
            }
        } else if (event->type() == QEvent::Paint) {
            area_->viewport()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QMdiArea* area_;
};

} // namespace

void Tfrm_Viewer::ShowAndOpen(const QString& file) {
    showMaximized();
    if (file.isEmpty())
        return;
    OpenDatabaseFile(QFileInfo(file).absoluteFilePath());
    if (!mdiArea_->subWindowList().isEmpty())
        new FollowAreaUntilPainted(mdiArea_);
}
