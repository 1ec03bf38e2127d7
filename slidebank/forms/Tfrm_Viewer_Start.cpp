// The program's first screen.
#include "forms/Tfrm_Viewer.h"

#include <QEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "forms/FillScreen.h"
#include "forms/WindowPlacement.h"

namespace {

// The area has its final size only once the window system has answered the
// maximising show, in the first event-loop turn. Database windows opened
// before that take the size the area gets, at each of its resizes up to its
// first paint, so that the window is painted once, with the database in it.
class FollowAreaUntilPainted : public QObject {
public:
    explicit FollowAreaUntilPainted(QMdiArea* area)
        : QObject(area), area_(area), viewport_(area->viewport()) {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The area is asked nothing on other events, and once hidden (as
        // at the close of a window never painted) no longer followed: the
        // viewport has events while the area is torn down.
        if (watched != viewport_)
            return false;
        if (event->type() == QEvent::Resize) {
            for (QMdiSubWindow* frame : area_->subWindowList()) {
                if (frame->isMaximized() || frame->isMinimized())
                    continue;
                frame->resize(window_placement::DatabaseFrameSize(area_->size()));
                frame->setGeometry(
                    window_placement::InsideArea(frame->geometry(), viewport_->size()));
            }
        } else if (event->type() == QEvent::Paint || event->type() == QEvent::Hide) {
            viewport_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QMdiArea* area_;
    QWidget* viewport_;
};

} // namespace

void Tfrm_Viewer::ShowAndOpen(const QString& file) {
    FillScreenWhereNotMaximised(this);
    showMaximized();
    if (file.isEmpty())
        return;
    OpenDatabaseFile(QFileInfo(file).absoluteFilePath());
    if (!mdiArea_->subWindowList().isEmpty())
        new FollowAreaUntilPainted(mdiArea_);
}
