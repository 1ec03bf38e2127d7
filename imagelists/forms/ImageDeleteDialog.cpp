/*
 * Lists the images in memory and deletes the selected ones from the store. A row number doubles as
 * the index for MM_GetImageHandle, so the list is filled again after a deletion. Row changes and
 * button clicks meet in WindowMessage as WM_COMMAND. The data panel on the right is shown or
 * hidden purely by changing the dialog's width.
 */
#include "ImageDeleteDialog.h"

#include <algorithm>
#include <vector>

#include <QLabel>
#include <QListWidget>

#include "command_buttons.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "owner_notice.h"

namespace imagelists {

namespace {

constexpr WORD kDeleteSelectionChange = 1;
constexpr WORD kDeleteDoubleClick = 2;

} // namespace

ImageDeleteDialog::ImageDeleteDialog(HWND owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setWindowTitle("Images");
    resize(470, 230);
    auto* caption = new QLabel("Images in memory", this);
    caption->setGeometry(10, 4, 200, 18);
    list_ = new QListWidget(this);
    list_->setProperty("controlId", 103);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setGeometry(10, 24, 200, 150);
    const CommandButton buttons[] = {{107, "Delete", {10, 185, 95, 26}},
                                     {2, "End", {115, 185, 95, 26}},
                                     {102, "Information  >>", {230, 185, 120, 26}}};
    for (const CommandButton& b : buttons)
        AddCommandButton(this, *this, b);
    data_ = new QListWidget(this);
    data_->setProperty("controlId", 108);
    data_->setGeometry(230, 10, 220, 170);
    marker100_ = new QLabel(this);
    marker100_->setProperty("controlId", 100);
    marker100_->setGeometry(220, 0, 5, 5);
    marker100_->hide();
    marker101_ = new QLabel(this);
    marker101_->setProperty("controlId", 101);
    marker101_->setGeometry(460, 0, 5, 5);
    marker101_->hide();
    handle_ = platform::RegisterWindow(this);
    connect(list_, &QListWidget::currentRowChanged, this,
            [this] { WindowMessage(WM_COMMAND, MAKEWPARAM(103, kDeleteSelectionChange), 0); });

    // Starts collapsed: the marker lies at x = 220, so the panel at x = 230 falls outside the
    // dialog.
    resize(marker100_->geometry().left(), height());
    ID_UpdateImageList(handle_, 103);
}

void ImageDeleteDialog::DeleteSelected() {
    std::vector<int> rows;
    for (const QListWidgetItem* item : list_->selectedItems())
        rows.push_back(list_->row(item));
    // From the highest index down, so the lower indices stay valid while the
    // list shrinks.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows) {
        const MM_IMAGE_HANDLE image = MM_GetImageHandle(uint32_t(row));
        // Rows 1, 4 and 2 are handled as 4, 2, 1. The first failure ends the loop, and images
        // deleted before it stay deleted.
        if (image == 0 || MM_DeleteImage(image) != 1)
            break;
        // The current image must not go on naming a deleted one, so it is reset before the owner
        // hears of the change.
        if (CurrentImage() == image)
            SetCurrentImage(0);
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, 0);
    }
    data_->clear();
    ID_UpdateImageList(handle_, 103);
}

LRESULT ImageDeleteDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND)
        return 0;
    switch (LOWORD(wParam)) {
    case 103:
        if (HIWORD(wParam) == kDeleteSelectionChange || HIWORD(wParam) == kDeleteDoubleClick) {
            const int row = list_->currentRow();
            // Without a current row, row is -1; handle 0 is passed then, as the cast would turn -1
            // into index 4294967295.
            ID_UpdateImageDataList(handle_, row < 0 ? 0 : MM_GetImageHandle(uint32_t(row)), 108, 0);
        }
        return 1;
    case 107:
        DeleteSelected();
        return 1;
    case 102:
        // The width itself is the state: 460 or more collapses to 220, anything less expands to
        // 460, so a dialog dragged to 300 expands first.
        resize(width() >= marker101_->geometry().left() ? marker100_->geometry().left()
                                                        : marker101_->geometry().left(),
               height());
        return 1;
    case 2:
        done(0);
        return 1;
    default:
        return 0;
    }
}

} // namespace imagelists
