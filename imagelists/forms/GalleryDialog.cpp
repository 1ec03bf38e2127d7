/*
 * Shows a strip of seven thumbnails around one position in a list of images, with the name, type
 * and sizes of the middle one. The scroll bar's value is the position, and the radio buttons
 * choose which list EntryAt and Recompute read. MoveTo handles scrolling and clicks: it moves the
 * bar, makes the middle entry the current image and refreshes the texts. Recompute goes the other
 * way and fits the bar to the list and the current image, at the start and whenever the window is
 * activated. shown_ holds the middle image, or 0 if there is none.
 */
#include "GalleryDialog.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>

#include "command_buttons.h"
#include "data_list.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "owner_drawn_item.h"
#include "owner_notice.h"
#include "thumbnail.h"

namespace imagelists {

namespace {

// The control number of the fourth of the seven thumbnails, 301 to 307. A number minus this is the
// distance from the middle, -3 to 3, so at position 10 thumbnail 301 shows entry 7.
constexpr int kMiddle = 304;
constexpr int kGalleryPage = 5;

} // namespace

GalleryDialog::GalleryDialog(HWND owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setWindowTitle("Image Gallery");
    setModal(false);
    resize(7 * 70 + 10, 260);
    for (int k = 0; k < 7; ++k) {
        const int id = 301 + k;
        auto* item =
            new OwnerDrawnItem(this, id, [this, id](HDC dc, int, int) { DrawThumbnail(id, dc); });
        // Qt then does not clear the background before a repaint, so the drawing has to cover the
        // whole item.
        item->setAttribute(Qt::WA_OpaquePaintEvent);
        item->ReportPresses(*this);
        item->setGeometry(8 + k * 70, 8, 64, 64);
    }
    bar_ = new QScrollBar(Qt::Horizontal, this);
    bar_->setProperty("controlId", 400);
    bar_->setGeometry(8, 80, 7 * 70 - 6, 18);
    bar_->setSingleStep(1);
    bar_->setPageStep(kGalleryPage);
    name_ = new QLabel(this);
    name_->setProperty("controlId", 108);
    name_->setGeometry(8, 104, 300, 18);
    type_ = new QLabel(this);
    type_->setProperty("controlId", 200);
    type_->setGeometry(8, 124, 300, 18);
    for (int i = 0; i < 10; ++i) {
        sizes_[std::size_t(i)] = new QLabel("Size :", this);
        sizes_[std::size_t(i)]->setProperty("controlId", 201 + i);
        sizes_[std::size_t(i)]->setGeometry(8 + (i % 5) * 96, 146 + (i / 5) * 20, 90, 18);
    }
    AddCommandButton(this, *this, {1, "Show", {8, 200, 90, 26}});
    AddCommandButton(this, *this, {110, "Comments", {108, 200, 90, 26}});
    // Beyond the right edge, as in the template.
    vim_ = new QRadioButton("VIM", this);
    vim_->setProperty("controlId", 117);
    vim_->setGeometry(width() + 10, 8, 60, 20);
    auto* vam = new QRadioButton("VAM", this);
    vam->setProperty("controlId", 118);
    vam->setGeometry(width() + 10, 30, 60, 20);
    AddCommandButton(this, *this, {109, "", {width() + 10, 52, 60, 26}});
    handle_ = platform::RegisterWindow(this);

    // The position stays and the entry is read again, now from the list just chosen.
    connect(vim_, &QRadioButton::clicked, this, [this] { MoveTo(Position()); });
    connect(vam, &QRadioButton::clicked, this, [this] { MoveTo(Position()); });
    ConnectHorizontalScroll(this, *this, bar_);

    // A list must be chosen before Recompute, which reads this button. setChecked does not emit
    // clicked, so MoveTo does not run here and the current image stays as it was.
    vim_->setChecked(true);
    // All seven thumbnails are drawn with these same two blocks, which live until the destructor
    // frees them.
    dib8_ = NewDrawingBlock(false);
    dib24_ = NewDrawingBlock(true);
    Recompute();
    ShowData();
}

GalleryDialog::~GalleryDialog() {
    GlobalFree(dib8_);
    GlobalFree(dib24_);
}

int GalleryDialog::Position() const {
    return bar_->value();
}

// Gives 0 for an index outside the bar's range or the list, which is how the thumbnails beside the
// first and last entries get no image.
MM_IMAGE_HANDLE GalleryDialog::EntryAt(int index) const {
    if (index < 0 || index >= bar_->maximum() + 1)
        return 0;
    const auto entries = vim_->isChecked() ? ImageEntries() : AcquiredEntries();
    return std::size_t(index) < entries.size() ? entries[std::size_t(index)].image : 0;
}

void GalleryDialog::Recompute() {
    const auto entries = vim_->isChecked() ? ImageEntries() : AcquiredEntries();
    const QSignalBlocker quiet(bar_);
    // The range comes before the value, since the bar limits its value to the range in force. An
    // empty list still gives the range 0 to 0, and EntryAt then returns 0.
    bar_->setRange(0, std::max(0, int(entries.size()) - 1));
    const int index = IndexOf(entries, CurrentImage());
    // Without a current image, or with a negative index for it, the strip starts at the first
    // entry.
    bar_->setValue(CurrentImage() == 0 ? 0 : std::max(0, index));
    shown_ = EntryAt(bar_->value());
}

void GalleryDialog::MoveTo(int position) {
    {
        const QSignalBlocker quiet(bar_);
        bar_->setValue(std::clamp(position, 0, bar_->maximum()));
    }
    shown_ = EntryAt(Position());
    // An empty position leaves the current image alone instead of setting it to 0.
    if (shown_ != 0)
        SetCurrentImage(shown_);
    ShowData();
    update();
}

void GalleryDialog::ShowData() {
    name_->clear();
    type_->clear();
    for (QLabel* size : sizes_)
        size->setText("Size :");
    if (shown_ == 0)
        return;
    char name[1024] = {};
    MM_GetName(shown_, name);
    // The whole name is shown if no plain name can be taken from it.
    const char* plain = MM_NameFromPath(name);
    name_->setText(QString::fromStdString(Printf("Name : %s", plain ? plain : name)));
    type_->setText(QString::fromStdString(TypeText(MM_GetImageType(shown_))));
    // Finds the last dimension with a size of 2 or more, so that sizes of 1 before it are still
    // shown. Sizes 512, 512, 1, 4 and then ones give last = 3 and four numbers; the other labels
    // keep their bare "Size :".
    int last = 0;
    for (int d = 1; d < 10; ++d)
        if (MM_GetSize(shown_, d) >= 2)
            last = d;
    for (int d = 0; d <= last; ++d)
        sizes_[std::size_t(d)]->setText(QString::number(MM_GetSize(shown_, d)));
}

void GalleryDialog::DrawThumbnail(int id, HDC dc) {
    DRAWITEMSTRUCT item{};
    item.CtlID = UINT(id);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 64, 64};
    ID_UpdateThumbNailImage(handle_, &item, EntryAt(Position() + id - kMiddle), dib8_, dib24_);
}

bool GalleryDialog::event(QEvent* e) {
    // The dialog is not modal, so the lists and the current image can change while another window
    // is in use. They are read again when the user comes back, and the event still goes on to
    // QDialog.
    if (e->type() == QEvent::WindowActivate) {
        Recompute();
        ShowData();
        update();
    }
    return QDialog::event(e);
}

LRESULT GalleryDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == kWmHScroll) {
        MoveTo(
            ScrollTo(Position(), LOWORD(wParam), HIWORD(wParam), 0, bar_->maximum(), kGalleryPage));
        return 1;
    }
    if (message != WM_COMMAND)
        return 0;
    const int id = LOWORD(wParam);
    // A click brings that thumbnail to the middle. At position 1 a click on 301 asks for -2, which
    // MoveTo limits to 0.
    if (id >= 301 && id <= 307) {
        MoveTo(Position() + id - kMiddle);
        return 1;
    }
    if (id == 1) {
        // The current image is set before the owner is told, as the notice carries it.
        SetCurrentImage(EntryAt(Position()));
        NotifyOwner(owner_, ID_NOTIFY_IMAGE, CurrentImage());
        return 1;
    }
    if (id == 110) {
        // The data and comment of the image in the middle; a gallery without
        // images has nothing to comment on.
        if (shown_ != 0)
            ID_IData(handle_, shown_);
        return 1;
    }
    return 0;
}

} // namespace imagelists
