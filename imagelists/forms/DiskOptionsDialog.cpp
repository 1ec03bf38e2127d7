/*
 * Runs the disk options dialog on window messages: the buttons and the scroll bar come in through
 * WindowMessage, which acts on the control number. Scrolling changes just the bar and its label,
 * by way of SetPercentage; the reserve itself changes when Set runs, after the acquired images are
 * deleted. Set reads the wanted value back from the label, so bar and label must stay in step.
 * DrawDiskBar stands apart from the dialog and paints into the device context it is given.
 */
#include "DiskOptionsDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "acquisition_memory.h"
#include "command_buttons.h"
#include "disk_figures.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "scroll_bars.h"

namespace imagelists {

namespace {

constexpr int kLowest = 0;
constexpr int kHighest = 50;
constexpr int kDiskOptionsPage = 5;

void FillRect(HDC dc, int left, int right, int height, COLORREF colour) {
    // An empty slice has nothing to fill, so no brush is made for it.
    if (right <= left)
        return;
    const HBRUSH brush = CreateSolidBrush(colour);
    const HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, left, 0, right - left, height, PATCOPY);
    // The old brush goes back first, because a brush must not be deleted while it is selected into
    // a context.
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Waits with the wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void DrawDiskBar(HDC dc, int width, int height) {
    BarEdges edges;
    if (!ComputeBarEdges(CurrentStoreDisk(), width, edges))
        return;
    // The slices share their edges: with width 200, x1 120 and x2 170 they cover 0 to 119, 120 to
    // 169 and 170 to 199. A COLORREF holds red in its lowest byte, so 0x000000FF is red and
    // 0x00FF0000 blue.
    FillRect(dc, 0, edges.x1, height, 0x000000FF);
    FillRect(dc, edges.x1, edges.x2, height, 0x00000000);
    FillRect(dc, edges.x2, width, height, 0x00FF0000);
}

DiskOptionsDialog::DiskOptionsDialog(QWidget* parent, HWND owner) : QDialog(parent), owner_(owner) {
    setWindowTitle("Disk Options");
    resize(260, 170);
    compact_ = AddCommandButton(this, *this, {115, "Disk Compact ", {10, 10, 240, 28}});
    auto* group = new QGroupBox("Reserved Percentage", this);
    group->setProperty("controlId", 101);
    group->setGeometry(10, 48, 240, 80);
    bar_ = new QScrollBar(Qt::Horizontal, this);
    bar_->setProperty("controlId", 111);
    bar_->setGeometry(20, 72, 150, 18);
    bar_->setRange(kLowest, kHighest);
    bar_->setSingleStep(1);
    bar_->setPageStep(kDiskOptionsPage);
    text_ = new QLabel(this);
    text_->setProperty("controlId", 112);
    text_->setGeometry(180, 72, 60, 18);
    AddCommandButton(this, *this, {116, "Set", {20, 96, 80, 26}});
    AddCommandButton(this, *this, {2, "Cancel", {170, 136, 80, 26}});
    handle_ = platform::RegisterWindow(this);
    ConnectHorizontalScroll(this, *this, bar_);

    const StoreDisk& disk = CurrentStoreDisk();
    compact_->setEnabled(disk.DiskSize() != 0);
    SetPercentage(ReservedPercent(disk));
}

int DiskOptionsDialog::Percentage() const {
    return bar_->value();
}

void DiskOptionsDialog::SetPercentage(int value) {
    // Keeps setValue from emitting signals, so a change made in code does not reach the handlers
    // connected to the bar.
    const QSignalBlocker quiet(bar_);
    bar_->setValue(std::clamp(value, kLowest, kHighest));
    // Takes the value from the bar after clamping, so a request for 60 shows as 50 in both.
    text_->setText(QString::number(bar_->value()));
}

void DiskOptionsDialog::Set() {
    const WaitCursor wait;
    const unsigned value = text_->text().toUInt();
    if (!AcquiredEntries().empty()) {
        // Answering No leaves the images and the reserve as they were.
        if (platform::ShowMessageBox("All Grab Data Will Be Lost!!\nOk To Continue", "Warning",
                                     MB_YESNO) == IDNO)
            return;
    }
    AcquisitionMemory& memory = CurrentAcquisitionMemory();
    // Asks for the first image again after each deletion, until there is none. A failed deletion
    // has to end the loop, or the same handle could be tried forever.
    while (const MM_IMAGE_HANDLE grab = memory.GrabHandle(0)) {
        if (memory.DeleteGrabImage(grab) != 1)
            break;
    }
    // Shows the percentage the call returns, which need not be the one asked for.
    SetPercentage(memory.SetReservedPercentage(int32_t(value)));
    if (owner_ != 0)
        ID_UpdateAcquireList(owner_, 119);
}

LRESULT DiskOptionsDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    // The low word is the scroll action and the high word the thumb position; ScrollTo turns them
    // into a new percentage, starting from the present one.
    if (message == kWmHScroll) {
        SetPercentage(ScrollTo(Percentage(), LOWORD(wParam), HIWORD(wParam), kLowest, kHighest,
                               kDiskOptionsPage));
        return 1;
    }
    if (message != WM_COMMAND)
        return 0;
    switch (LOWORD(wParam)) {
    case 115: {
        const WaitCursor wait;
        MM_ReformatDisk(int32_t(handle_));
        return 1;
    }
    case 116:
        Set();
        return 1;
    case 2:
        done(0);
        return 1;
    default:
        return 0;
    }
}

} // namespace imagelists
