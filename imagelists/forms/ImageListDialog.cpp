/*
 * Lets the user pick an image from a combo box and show, rename or delete it. The radio buttons
 * choose between the images in memory and the acquired ones: SelectedImage looks the combo index
 * up in the chosen source, and Refill writes the matching list. Both must follow the same button,
 * or an index would name an image of the other source. Widgets and outside callers share
 * WindowMessage, which refills the combo after a change so its indices fit again.
 */
#include "ImageListDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "acquisition_memory.h"
#include "command_buttons.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "owner_notice.h"

namespace imagelists {

namespace {

constexpr WORD kListSelectionChange = 1;
constexpr WORD kListDoubleClick = 2;

// The requires test leaves setText out for types without it, such as QComboBox and QListWidget, so
// one helper can build them all.
template <class W> W* Add(QWidget* parent, int id, const QRect& area, const QString& text = {}) {
    auto* w = new W(parent);
    w->setGeometry(area);
    w->setProperty("controlId", id);
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

} // namespace

ImageListDialog::ImageListDialog(HWND owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setWindowTitle("Images");
    resize(470, 230);
    combo_ = Add<QComboBox>(this, 103, {10, 10, 200, 24});
    images_ = Add<QRadioButton>(this, 117, {10, 40, 200, 20}, "Images In Memory");
    acquired_ = Add<QRadioButton>(this, 118, {10, 62, 200, 20}, "Acquired Images");
    newName_ = Add<QLineEdit>(this, 106, {10, 90, 130, 24});
    Add<QPushButton>(this, 105, {145, 90, 65, 24}, "Rename");
    Add<QPushButton>(this, 1, {10, 125, 95, 26}, "Show");
    Add<QPushButton>(this, 2, {115, 125, 95, 26}, "End");
    Add<QPushButton>(this, 102, {10, 160, 200, 26}, "Information  >>");
    data_ = Add<QListWidget>(this, 108, {230, 10, 220, 170});
    delete_ = Add<QPushButton>(this, 107, {230, 190, 100, 26}, "Delete");
    // Invisible markers: the collapsed and the full right edge.
    marker100_ = Add<QLabel>(this, 100, {220, 0, 5, 5});
    marker101_ = Add<QLabel>(this, 101, {460, 0, 5, 5});
    marker100_->hide();
    marker101_->hide();
    handle_ = platform::RegisterWindow(this);

    ConnectCommandButtons(this, *this, findChildren<QAbstractButton*>());
    // activated fires only when the user chooses an entry, so filling the combo from code does not
    // run ShowData.
    connect(combo_, &QComboBox::activated, this,
            [this] { WindowMessage(WM_COMMAND, MAKEWPARAM(103, kListSelectionChange), 0); });

    Collapse();
    images_->setChecked(true);
    delete_->setEnabled(true);
    ID_UpdateImageCombo(handle_, 103, 104);
}

// Gives 0 while the combo has no current entry, as when it is empty. The index is only meaningful
// while the combo holds the list of the checked source.
MM_IMAGE_HANDLE ImageListDialog::SelectedImage() const {
    const int index = combo_->currentIndex();
    if (index < 0)
        return 0;
    return images_->isChecked() ? MM_GetImageHandle(uint32_t(index))
                                : CurrentAcquisitionMemory().GrabHandle(uint32_t(index));
}

void ImageListDialog::ShowData() {
    ID_UpdateImageDataList(handle_, SelectedImage(), 108, 0);
}

void ImageListDialog::Refill() {
    if (images_->isChecked())
        ID_UpdateImageCombo(handle_, 103, 104);
    else
        ID_UpdateAcquireCombo(handle_, 103);
}

void ImageListDialog::Collapse() {
    resize(marker100_->geometry().left(), height());
}

void ImageListDialog::ToggleInformation() {
    // No flag is kept, the width tells the state: from 460 up the dialog shrinks to 220, below
    // that it grows to 460.
    const int right = width();
    resize(right >= marker101_->geometry().left() ? marker100_->geometry().left()
                                                  : marker101_->geometry().left(),
           height());
}

LRESULT ImageListDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND)
        return 0;
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id) {
    case 103:
        if (code == kListSelectionChange || code == kListDoubleClick)
            ShowData();
        return 1;
    case 1: {
        // The selection is stored before Refill, which may move the combo's index; the owner is
        // then told the stored handle, not a new lookup.
        SetCurrentImage(SelectedImage());
        Refill();
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, CurrentImage());
        return 1;
    }
    case 105: {
        const MM_IMAGE_HANDLE image = SelectedImage();
        const QByteArray name = newName_->text().toUtf8();
        // An empty name leaves the store's name alone, but the panel, the owner and the combo are
        // still brought up to date.
        if (!name.isEmpty())
            MM_SetName(image, name.constData());
        ShowData();
        NotifyOwner(owner_, ID_NOTIFY_NAME, image);
        Refill();
        return 1;
    }
    case 107: {
        const MM_IMAGE_HANDLE image = SelectedImage();
        // Unless the store reports 1, the panel, the current image and the combo stay as they are.
        if (image != 0 && MM_DeleteImage(image) == 1) {
            data_->clear();
            if (CurrentImage() == image)
                SetCurrentImage(0);
            NotifyOwner(owner_, ID_NOTIFY_IMAGE, 0);
            Refill();
        }
        return 1;
    }
    case 117:
        delete_->setEnabled(true);
        Refill();
        return 1;
    case 118:
        // Command 107 deletes whatever SelectedImage returns, so its button is off while the
        // acquired images are listed.
        delete_->setEnabled(false);
        // Refill looks at the radio button, not at this command's id, so the button has to be
        // checked by now.
        Refill();
        return 1;
    case 102:
        ToggleInformation();
        return 1;
    case 2:
        done(0);
        return 1;
    default:
        return 0;
    }
}

} // namespace imagelists
