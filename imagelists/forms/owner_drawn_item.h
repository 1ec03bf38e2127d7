// The owner-drawn statics of the list dialogs: the dialog draws each on a
// paint device context of the item's size.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/gdi.h"
#include "platform/window_handles.h"

namespace imagelists {

class OwnerDrawnItem : public QWidget {
public:
    using Draw = std::function<void(HDC dc, int width, int height)>;

    // A child of the dialog with the control id.
    OwnerDrawnItem(QWidget* dialog, int id, Draw draw);

    // From now on a press on the item sends the receiver WM_COMMAND with the
    // item's id.
    void ReportPresses(platform::MessageReceiver& receiver) { receiver_ = &receiver; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int id_;
    Draw draw_;
    platform::MessageReceiver* receiver_ = nullptr;
};

} // namespace imagelists
