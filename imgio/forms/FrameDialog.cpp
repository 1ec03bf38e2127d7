/*
 * Runs a modal form for the frame rate, laid out at fixed pixel positions. Each edit goes through
 * edit_framesChange into FrameRate at once, okayClick closes the form with the OK code only if
 * streamRateOf accepts that rate, and askAviFrameRate then reads it. One form is shared through
 * the global frm_FrameDialog until the application is about to quit, so its state carries over
 * from call to call.
 */
#include "FrameDialog.h"

#include "avi_state.h"

#include "imgio/imgio.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <string>

namespace {

// Results of exec(). Escape and the close button end a QDialog with 0 rather than 2, so
// askAviFrameRate tests for the OK code alone and takes any other result as a cancel.
constexpr int kFrameDialogOk = 1;
constexpr int kFrameDialogCancel = 2;

QFont frameDialogFont(int pixels) {
    QFont f("MS Sans Serif");
    f.setPixelSize(pixels);
    return f;
}

} // namespace

Tfrm_FrameDialog::Tfrm_FrameDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("frm_FrameDialog");
    setWindowTitle("AVI File Save");
    setFont(frameDialogFont(11));
    move(75, 110);
    setFixedSize(276, 138);
    Label1 = new QLabel("Select playback frame rate for the AVI file:", this);
    Label1->setObjectName("Label1");
    Label1->setFont(frameDialogFont(13));
    Label1->setGeometry(16, 12, 250, 20);
    edit_frames = new QLineEdit(this);
    edit_frames->setObjectName("edit_frames");
    edit_frames->setFont(frameDialogFont(13));
    edit_frames->setGeometry(40, 44, 100, 24);
    Label2 = new QLabel("Frames /sec", this);
    Label2->setObjectName("Label2");
    Label2->setFont(frameDialogFont(13));
    Label2->setGeometry(150, 46, 100, 20);
    cmd_okay = new QPushButton("OK", this);
    cmd_okay->setObjectName("cmd_okay");
    cmd_okay->setFont(frameDialogFont(13));
    cmd_okay->setDefault(true);
    cmd_okay->setGeometry(40, 92, 90, 28);
    cmd_cancel = new QPushButton("Cancel", this);
    cmd_cancel->setObjectName("cmd_cancel");
    cmd_cancel->setGeometry(150, 92, 90, 28);
    // Filled before textChanged is connected, so that the initial text does not run
    // edit_framesChange.
    edit_frames->setText(QString::fromStdString(imgio::frameRateText(FrameRate)));
    connect(edit_frames, &QLineEdit::textChanged, this, [this] { edit_framesChange(); });
    connect(cmd_okay, &QPushButton::clicked, this, [this] { okayClick(); });
    connect(cmd_cancel, &QPushButton::clicked, this, [this] { done(kFrameDialogCancel); });
}

void Tfrm_FrameDialog::edit_framesChange() {
    const std::string text = edit_frames->text().trimmed().toStdString();
    // An emptied edit keeps the earlier FrameRate, which lets the user clear the field before
    // typing a new number.
    if (text.empty())
        return;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must consume the whole text: "12." passes as 12, while "12x" stops at the x and the
    // edit goes back to the current rate's text. That setText raises textChanged and enters this
    // method again with the restored text.
    if (end == text.c_str() || *end != '\0') {
        edit_frames->setText(QString::fromStdString(imgio::frameRateText(FrameRate)));
        return;
    }
    FrameRate = value;
}

void Tfrm_FrameDialog::okayClick() {
    // Rates that are not positive numbers, or whose text needs more than
    // nine decimals, give no stream rate: the form stays open.
    if (!imgio::streamRateOf(FrameRate)) {
        edit_frames->setFocus();
        edit_frames->selectAll();
        return;
    }
    done(kFrameDialogOk);
}

Tfrm_FrameDialog* frameDialog() {
    if (!frm_FrameDialog) {
        auto* form = new Tfrm_FrameDialog;
        frm_FrameDialog = form;
        // The form has no parent to free it, and a widget must not outlive the QApplication, so it
        // is deleted just before the application ends. The pointer is cleared so that
        // frameDialog() cannot return a deleted form.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            delete static_cast<Tfrm_FrameDialog*>(frm_FrameDialog);
            frm_FrameDialog = nullptr;
        });
    }
    return static_cast<Tfrm_FrameDialog*>(frm_FrameDialog);
}

namespace imgio {

std::optional<double> askAviFrameRate() {
    // Tested before frameDialog(), as Qt aborts a process that creates a widget without a
    // QApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    Tfrm_FrameDialog* form = frameDialog();
    if (form->exec() != kFrameDialogOk)
        return std::nullopt;
    return form->GetFrameRate();
}

} // namespace imgio
