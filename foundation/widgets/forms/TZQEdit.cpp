#include "zqedit/TZQEdit.h"

#include "platform/msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

namespace {

QToolButton* MakeButton(QWidget* owner, QStyle::StandardPixmap icon, const char* hint) {
    auto* b = new QToolButton(owner);
    b->setIcon(owner->style()->standardIcon(icon));
    b->setToolTip(QString::fromLatin1(hint));
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    return b;
}

} // namespace

TZQEdit::TZQEdit(QWidget* parent)
    : QLineEdit(parent), OkButton(MakeButton(this, QStyle::SP_DialogOkButton, "Ok")),
      CancelButton(MakeButton(this, QStyle::SP_DialogCancelButton, "Cancel")) {
    connect(OkButton, &QToolButton::clicked, this, &TZQEdit::cmd_OkClick);
    connect(CancelButton, &QToolButton::clicked, this, &TZQEdit::cmd_CancelClick);
}

void TZQEdit::HideConfirmationBtns() {
    OkButton->hide();
    CancelButton->hide();
}

bool TZQEdit::IsWaitingForInput() const {
    return OkButton->isVisibleTo(OkButton->parentWidget()) ||
           CancelButton->isVisibleTo(CancelButton->parentWidget());
}

void TZQEdit::placeButtons() {
    // The buttons sit beside the field, so they belong to its parent.
    QWidget* host = parentWidget() != nullptr ? parentWidget() : this;
    const QRect r = geometry();
    const int h = r.height();
    for (QToolButton* b : {OkButton, CancelButton}) {
        if (b->parentWidget() != host)
            b->setParent(host);
    }
    const int left = host == this ? 0 : r.left();
    const int top = host == this ? 0 : r.top();
    OkButton->setGeometry(left + r.width(), top, h, h);
    CancelButton->setGeometry(left + r.width() + h, top, h, h);
    OkButton->show();
    CancelButton->show();
    OkButton->raise();
    CancelButton->raise();
}

bool TZQEdit::event(QEvent* event) {
    // Tab moves the focus before a key handler sees it; it counts as a key
    // all the same, so leaving by Tab is refused like any other way out.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            placeButtons();
    }
    return QLineEdit::event(event);
}

void TZQEdit::keyPressEvent(QKeyEvent* event) {
    placeButtons();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted here, so that the key does not reach a dialog's default
        // button as well.
        event->accept();
        cmd_OkClick();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TZQEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!OkButton->isVisibleTo(OkButton->parentWidget()))
        return;
    QWidget* next = QApplication::focusWidget();
    if (next == OkButton || next == CancelButton)
        return;
    platform::Beep(MB_SIMPLEBEEP);
    setFocus(Qt::OtherFocusReason);
}

void TZQEdit::cmd_OkClick() {
    HideConfirmationBtns();
    if (OnChange)
        OnChange(this);
}

void TZQEdit::cmd_CancelClick() {
    HideConfirmationBtns();
    if (OnReset)
        OnReset(this);
}
