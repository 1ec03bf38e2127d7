/*
 * Shows the progress of long loops and passes on a request to abort. A click on Abort becomes a
 * WM_COMMAND to the dialog's own handle, and WindowMessage turns that into a message posted to the
 * active frame. ProgressPanel guards its dialog with a QPointer, and SharedProgressScope installs
 * one panel that nested scopes reuse.
 */
#include "progress_panel.h"

#include <algorithm>
#include <cstdint>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/dialog_items.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

void Place(QWidget* widget, int id, const QRect& area) {
    widget->setGeometry(area);
    widget->setProperty("controlId", id);
}

} // namespace

ProgressDialog::ProgressDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Progress");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    setModal(false);
    setFixedSize(270, 86);
    bar = new QProgressBar(this);
    bar->setTextVisible(false);
    Place(bar, kProgressBarId, QRect(10, 8, 250, 16));
    text = new QLabel("Generate MIP", this);
    Place(text, kProgressTextId, QRect(10, 30, 250, 18));
    abort = new QPushButton("Abort", this);
    Place(abort, kProgressAbortId, QRect(100, 54, 70, 24));
    const HWND self = platform::RegisterWindow(this);
    connect(abort, &QPushButton::clicked, this, [this, self] {
        platform::SendCommand(self, kProgressAbortId, BN_CLICKED, platform::RegisterWindow(abort));
    });
    SendMessage(self, WM_INITDIALOG, 0, 0);
}

LRESULT ProgressDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return 1;
    if (message == WM_COMMAND && LOWORD(wParam) == kProgressAbortId) {
        // Posted rather than sent, so the click handler returns without waiting for the frame to
        // act on it.
        PostMessage(ActiveFrame(), VRM_ABORT, 0, 0);
        return 0;
    }
    return 0;
}

QWidget* ProgressDialog::Control(int id) const {
    return qobject_cast<QWidget*>(platform::ObjectOf(GetDlgItem(platform::HandleOf(this), id)));
}

ProgressPanel::ProgressPanel() {
    auto* owner = qobject_cast<QWidget*>(platform::ObjectOf(ActiveFrame()));
    dialog_ = new ProgressDialog(owner);
    dialog_->show();
}

ProgressPanel::~ProgressPanel() {
    Close();
}

void ProgressPanel::SetText(const std::string& text) {
    if (dialog_)
        dialog_->text->setText(QString::fromStdString(text));
}

void ProgressPanel::SetRange(int low, int high) {
    if (!dialog_)
        return;
    // Both ends are cut to unsigned 16 bits: 70000 becomes 4464 and -1 becomes 65535. The bar then
    // restarts at the low end.
    const int low16 = std::uint16_t(low);
    const int high16 = std::uint16_t(high);
    dialog_->bar->setRange(low16, high16);
    dialog_->bar->setValue(low16);
}

// QProgressBar ignores a value outside its range, so without the clamp 120 on a 0 to 100 bar would
// leave the old position showing.
void ProgressPanel::SetPosition(int position) {
    // The bar keeps a position outside its range at the nearer end.
    if (dialog_)
        dialog_->bar->setValue(
            std::clamp(position, dialog_->bar->minimum(), dialog_->bar->maximum()));
}

void ProgressPanel::ShowAbort(bool show) {
    if (dialog_)
        dialog_->abort->setVisible(show);
}

void ProgressPanel::Close() {
    // The QPointer is already null if the owner took the dialog with it, and deleting null does
    // nothing, so Close can be repeated.
    delete dialog_.data();
    dialog_ = nullptr;
}

SharedProgressScope::SharedProgressScope(const std::string& text) {
    if (SharedProgress() == nullptr) {
        own_ = new ProgressPanel();
        SetSharedProgress(own_);
    }
    if (!text.empty())
        SharedProgress()->SetText(text);
}

SharedProgressScope::~SharedProgressScope() {
    if (own_ == nullptr)
        return;
    // Unset before the panel is deleted, so the shared pointer does not refer to a destroyed
    // panel.
    SetSharedProgress(nullptr);
    delete own_;
}

} // namespace volrender
