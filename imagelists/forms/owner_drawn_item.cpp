/*
 * Paints a dialog item through a callback and, once a receiver is set, reports presses on it as
 * WM_COMMAND.
 */
#include "owner_drawn_item.h"

#include <utility>

#include "platform/dialog_items.h"

namespace imagelists {

OwnerDrawnItem::OwnerDrawnItem(QWidget* dialog, int id, Draw draw)
    : QWidget(dialog), id_(id), draw_(std::move(draw)) {
    setProperty("controlId", id);
}

void OwnerDrawnItem::paintEvent(QPaintEvent*) {
    const HDC dc = platform::CreatePaintDC(this);
    if (dc == 0)
        return;
    draw_(dc, width(), height());
    // The context lasts for one paint, so the callback must neither keep nor delete it.
    DeleteDC(dc);
}

void OwnerDrawnItem::mousePressEvent(QMouseEvent* event) {
    // Without a receiver, Qt's default handling applies.
    if (receiver_ == nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    receiver_->WindowMessage(WM_COMMAND, MAKEWPARAM(WORD(id_), BN_CLICKED), 0);
}

} // namespace imagelists
