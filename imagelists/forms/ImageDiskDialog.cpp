/*
 * Shows the store's images and the acquired images in two lists, with the data and thumbnail of
 * one entry, and carries out commands on them. ShowEntry turns a list row into the handle shown_,
 * which the thumbnail, renaming and commenting then use, while showing and deleting work on the
 * selected rows. Rows serve as indices into the store or the acquisition memory, so lists are
 * refilled after a change, with their signals blocked to keep shown_ under control. The disk
 * figures are read at construction and again after ID_DiskU.
 */
#include "ImageDiskDialog.h"

#include <algorithm>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "DiskOptionsDialog.h"
#include "acquisition_memory.h"
#include "command_buttons.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "owner_drawn_item.h"
#include "owner_notice.h"
#include "thumbnail.h"

namespace imagelists {

namespace {

constexpr WORD kDiskSelectionChange = 1;
constexpr WORD kDiskDoubleClick = 2;

// The control becomes a child of parent, so Qt deletes it with the dialog.
template <class W> W* AddDiskControl(QWidget* parent, int id, const QRect& area) {
    auto* w = new W(parent);
    w->setProperty("controlId", id);
    w->setGeometry(area);
    return w;
}

// Sorted upwards because selectedItems() promises no row order; ShowSelected goes through the rows
// from the top, DeleteSelected from the end.
std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (const QListWidgetItem* item : list->selectedItems())
        rows.push_back(list->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes the first row starting with prefix the only selected one; without a match the selection
// stays as it was. Case counts, and a longer name matches too: "scan" takes "scan2" if that row
// comes first.
bool SelectByPrefix(QListWidget* list, const QString& prefix) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(prefix)) {
            list->clearSelection();
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
            return true;
        }
    return false;
}

} // namespace

ImageDiskDialog::ImageDiskDialog(HWND owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setWindowTitle("Image Memory");
    resize(460, 300);
    images_ = AddDiskControl<QListWidget>(this, 103, {10, 24, 160, 190});
    images_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    data_ = AddDiskControl<QListWidget>(this, 108, {180, 24, 200, 120});
    newName_ = AddDiskControl<QLineEdit>(this, 106, {180, 150, 120, 24});
    thumbnail_ = new OwnerDrawnItem(this, 301, [this](HDC dc, int, int) { DrawThumbnail(dc); });
    thumbnail_->setGeometry(310, 150, 64, 64);
    const CommandButton buttons[] = {
        {1, "Show", {10, 220, 75, 26}},       {107, "Delete", {95, 220, 75, 26}},
        {102, "Comment", {180, 220, 60, 26}}, {105, "Rename", {245, 220, 60, 26}},
        {2, "End", {10, 260, 370, 28}},       {111, "disk", {470, 250, 60, 24}}};
    for (const CommandButton& b : buttons) {
        QPushButton* button = AddCommandButton(this, *this, b);
        if (b.id == 111)
            disk_ = button;
    }
    // Beyond the right edge, as in the template.
    acquired_ = AddDiskControl<QListWidget>(this, 119, {470, 24, 160, 120});
    acquired_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bar_ = new OwnerDrawnItem(this, 114, [](HDC dc, int w, int h) { DrawDiskBar(dc, w, h); });
    bar_->setGeometry(470, 160, 160, 16);
    vim_ = AddDiskControl<QLabel>(this, 109, {470, 184, 80, 18});
    total_ = AddDiskControl<QLabel>(this, 110, {470, 204, 80, 18});
    vam_ = AddDiskControl<QLabel>(this, 113, {470, 224, 80, 18});
    for (int id : {100, 101})
        AddDiskControl<QLabel>(this, id, {id == 100 ? 390 : 640, 0, 5, 5})->hide();
    handle_ = platform::RegisterWindow(this);
    connect(images_, &QListWidget::currentRowChanged, this,
            [this] { WindowMessage(WM_COMMAND, MAKEWPARAM(103, kDiskSelectionChange), 0); });
    connect(acquired_, &QListWidget::currentRowChanged, this,
            [this] { WindowMessage(WM_COMMAND, MAKEWPARAM(119, kDiskSelectionChange), 0); });

    ID_UpdateImageList(handle_, 103);
    ID_UpdateAcquireList(handle_, 119);
    UpdateDiskData();
    disk_->setEnabled(CurrentStoreDisk().DiskSize() != 0);
    // Filling the lists may already have asked for a repaint, but update() only schedules one, so
    // both blocks exist before DrawThumbnail first needs them.
    dib8_ = NewDrawingBlock(false);
    dib24_ = NewDrawingBlock(true);
}

ImageDiskDialog::~ImageDiskDialog() {
    GlobalFree(dib8_);
    GlobalFree(dib24_);
}

// Fills the structure Windows sends with WM_DRAWITEM, so the Qt-painted item can use the same
// drawing call as an owner-drawn control. The rectangle equals the 64 by 64 geometry of
// thumbnail_.
void ImageDiskDialog::DrawThumbnail(HDC dc) {
    DRAWITEMSTRUCT item{};
    item.CtlID = 301;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 64, 64};
    ID_UpdateThumbNailImage(handle_, &item, shown_, dib8_, dib24_);
}

void ImageDiskDialog::UpdateDiskData() {
    const StoreDisk& disk = CurrentStoreDisk();
    const std::int64_t sector = disk.SectorSize();
    vim_->setText(QString::fromStdString(MegabyteText(disk.ImageExtent(), sector)));
    vam_->setText(QString::fromStdString(MegabyteText(disk.AcquisitionExtent(), sector)));
    total_->setText(QString::fromStdString(MegabyteText(disk.DiskSize(), sector)));
    // The labels hold their text, but the bar draws its figures when painted and only needs a
    // repaint.
    bar_->update();
}

// The flag picks both the list and the source of the handle, which must match because the row is
// used as index. Without a current row shown_ becomes 0, and the data list and thumbnail are
// updated with that.
void ImageDiskDialog::ShowEntry(bool acquired) {
    const int row = (acquired ? acquired_ : images_)->currentRow();
    shown_ = row < 0 ? 0
                     : (acquired ? CurrentAcquisitionMemory().GrabHandle(uint32_t(row))
                                 : MM_GetImageHandle(uint32_t(row)));
    ID_UpdateImageDataList(handle_, shown_, 108, 0);
    thumbnail_->update();
}

// Sends the owner one notification per selected row, store images first: rows 0 and 2 there and
// row 1 of the acquired images make three.
void ImageDiskDialog::ShowSelected() {
    for (const int row : SelectedRows(images_))
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, MM_GetImageHandle(uint32_t(row)));
    for (const int row : SelectedRows(acquired_))
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, CurrentAcquisitionMemory().GrabHandle(uint32_t(row)));
}

// With signals on, rewriting the lists could change the current row and run ShowEntry, which would
// replace shown_.
void ImageDiskDialog::Refill() {
    const QSignalBlocker quietImages(images_);
    const QSignalBlocker quietAcquired(acquired_);
    ID_UpdateImageList(handle_, 103);
    ID_UpdateAcquireList(handle_, 119);
}

void ImageDiskDialog::Rename() {
    const QString typed = newName_->text();
    if (typed.isEmpty())
        return;
    MM_SetName(shown_, typed.toUtf8().constData());
    ID_UpdateImageDataList(handle_, shown_, 108, 0);
    NotifyOwner(owner_, ID_NOTIFY_NAME, shown_);
    Refill();
    // Refill's blockers ended with that call, so the signals are blocked again. This keeps shown_
    // on the renamed image even if the prefix search lands on another row.
    const QSignalBlocker quietImages(images_);
    const QSignalBlocker quietAcquired(acquired_);
    if (!SelectByPrefix(images_, typed))
        SelectByPrefix(acquired_, typed);
}

void ImageDiskDialog::DeleteSelected() {
    std::vector<int> rows = SelectedRows(images_);
    bool deleted = false;
    // Walks from the highest row down: with rows 1 and 4, deleting 1 first would move the other
    // image to index 3. The first failure ends the loop.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const MM_IMAGE_HANDLE image = MM_GetImageHandle(uint32_t(*it));
        if (image == 0 || MM_DeleteImage(image) != 1)
            break;
        if (CurrentImage() == image)
            SetCurrentImage(0);
        deleted = true;
    }
    // One notification with handle 0 covers the whole batch, and none is sent if nothing was
    // deleted.
    if (deleted)
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, 0);
    // The shown image may be among the deleted ones, so it is dropped before the thumbnail is
    // repainted.
    shown_ = 0;
    data_->clear();
    // Without this the refill could run ShowEntry and set shown_ again.
    const QSignalBlocker quiet(images_);
    ID_UpdateImageList(handle_, 103);
    thumbnail_->update();
}

LRESULT ImageDiskDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND)
        return 0;
    const WORD code = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case 103:
    case 119:
        if (code == kDiskSelectionChange || code == kDiskDoubleClick)
            ShowEntry(LOWORD(wParam) == 119);
        return 1;
    case 1:
        ShowSelected();
        return 1;
    case 102:
        if (shown_ != 0)
            ID_IData(handle_, shown_);
        return 1;
    case 105:
        Rename();
        return 1;
    case 107:
        DeleteSelected();
        return 1;
    case 111:
        ID_DiskU(handle_);
        UpdateDiskData();
        return 1;
    case 2:
        // ShownImage() gives 0 once the dialog has been ended this way.
        shown_ = 0;
        done(0);
        return 1;
    default:
        return 0;
    }
}

} // namespace imagelists
