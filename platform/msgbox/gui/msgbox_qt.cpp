/*
 * Draws a message box request with Qt's QMessageBox and returns the result code of the button
 * pressed. The flags are decoded by the shared MessageBox functions, and the helpers here only
 * translate their answers into Qt's terms. InstallQtMessageBoxes registers this presenter and a
 * beep handler, each only as a fallback for one already set.
 */
#include "platform/msgbox_qt.h"

#include "platform/window_handles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace platform {
namespace {

struct ButtonInfo {
    int result;
    QMessageBox::StandardButton standard;
};

QMessageBox::StandardButton standardFor(int result) {
    switch (result) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    default:
        return QMessageBox::No;
    }
}

QMessageBox::Icon qtIcon(UINT flags) {
    switch (MessageBoxIconOf(flags)) {
    case MessageBoxIcon::Stop:
        return QMessageBox::Critical;
    case MessageBoxIcon::Question:
        return QMessageBox::Question;
    case MessageBoxIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageBoxIcon::Information:
        return QMessageBox::Information;
    case MessageBoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString lines(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The pair goes first; replacing lone CRs before it would turn one CR LF into two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

int PresentWithQMessageBox(const MessageBoxRequest& request) {
    QWidget* parent = QApplication::activeWindow();
    // An owner that is no widget casts to null, and the active window stays the parent. Otherwise
    // the box belongs to the owner's top-level window, even if the owner is a control inside it.
    if (auto* owner = qobject_cast<QWidget*>(ObjectOf(request.owner)))
        parent = owner->window();
    QMessageBox box(qtIcon(request.flags), QString::fromUtf8(request.caption.c_str()),
                    lines(request.text), QMessageBox::NoButton, parent);
    // Left to itself, Qt guesses the format and could take text holding tags for rich text.
    box.setTextFormat(Qt::PlainText);
    int defaultResult = MessageBoxDefaultResult(request.flags);
    int cancelResult = MessageBoxCancelResult(request.flags);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int result : MessageBoxButtons(request.flags)) {
        // For MB_YESNO | MB_DEFBUTTON2 this adds Yes and No, and No becomes both the default and
        // the Escape button.
        QPushButton* b = box.addButton(standardFor(result));
        buttons.emplace_back(b, result);
        if (result == defaultResult)
            box.setDefaultButton(b);
        if (result == cancelResult)
            box.setEscapeButton(b);
    }
    if (request.flags & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // Matched by pointer to the result stored with each button. If the box closed with no button
    // clicked, it counts as backed out of.
    for (auto& [button, result] : buttons) {
        if (box.clickedButton() == button)
            return result;
    }
    return cancelResult;
}

void InstallQtMessageBoxes() {
    // The setter is also the way to learn what was there, so the Qt presenter goes in first and an
    // earlier one is then put back. Calling this twice is harmless.
    auto previous = SetMessageBoxPresenter(PresentWithQMessageBox);
    if (previous)
        SetMessageBoxPresenter(std::move(previous));
    auto previousBeep = SetBeepHandler([](UINT) { QApplication::beep(); });
    if (previousBeep)
        SetBeepHandler(std::move(previousBeep));
}

} // namespace platform
