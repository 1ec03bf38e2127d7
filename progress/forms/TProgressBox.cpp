/*
 * Shows one progress window over a shared Box record. The constructor builds the controls and ends
 * in SetupWindow, which fills them from the record and shows the window. Later updates touch the
 * widgets directly, so they have to arrive on the GUI thread. An image update stores a DIB and a
 * palette, and the repaint it schedules comes back through the preview child into EvDrawItem,
 * which reads both. Clicks go the other way, into fields of the shared record that the box stack
 * polls.
 */
#include "TProgressBox.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>

#include "box_stack.h"
#include "platform/events.h"
#include "progress_text.h"
#include "screenout/screenout.h"
#include "tonecompat/tonecompat.h"

namespace progress {

namespace {

// Dialog units of the template's 8-point font, in pixels.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;

// Each value is truncated on its own: the preview's (12, 10, 148, 161) becomes (18, 16, 222, 261).
QRect Units(int x, int y, int w, int h) {
    return QRect(int(x * kUnitX), int(y * kUnitY), int(w * kUnitX), int(h * kUnitY));
}

// Control reads a missing property as 0, so 0 can only mean "no id" and cannot name a control.
void Place(QWidget* widget, int id, const QRect& area) {
    widget->setGeometry(area);
    if (id != 0)
        widget->setProperty("controlId", id);
}

// Control 102: an owner-drawn sunken static whose drawing the box does.
class PreviewArea : public QFrame {
public:
    PreviewArea(TProgressBox* box, QWidget* parent) : QFrame(parent), box_(box) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Qt does not erase the background for such a widget, so EvDrawItem has to cover the whole
        // area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const HDC dc = platform::CreatePaintDC(this);
        if (dc == 0)
            return;
        box_->EvDrawItem(dc, RECT{0, 0, width(), height()});
        DeleteDC(dc);
    }

private:
    TProgressBox* box_;
};

} // namespace

TProgressBox::TProgressBox(std::shared_ptr<Box> box) : box_(std::move(box)) {
    setWindowTitle("Processing");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    // Closing from the title bar just hides the window; the object remains a valid target for
    // updates until the box stack deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(Units(0, 0, 171, 268).size());

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Place(frame, 0, Units(4, 2, 164, 214));
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Place(line, 0, Units(-12, 222, 312, 2));

    preview_ = new PreviewArea(this, this);
    Place(preview_, 102, Units(12, 10, 148, 161));
    displayImage_ = new QCheckBox("Display Current Image Slice", this);
    Place(displayImage_, 104, Units(30, 176, 102, 10));
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    Place(bar_, 101, Units(12, 186, 148, 9));
    message_ = new QLabel("Text", this);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(message_, 200, Units(11, 196, 151, 16));
    cancel_ = new QPushButton("Cancel", this);
    Place(cancel_, 2, Units(57, 232, 52, 25));

    // clicked, unlike toggled, is not emitted by setChecked, so SetupWindow can set the initial
    // state without writing the setting back.
    connect(displayImage_, &QCheckBox::clicked, this, &TProgressBox::EvDisplayImage);
    connect(cancel_, &QPushButton::clicked, this, &TProgressBox::Cancel);
    SetupWindow();
}

TProgressBox::~TProgressBox() {
    if (hDIB != 0)
        GlobalFree(hDIB);
    if (hpalCurrent != 0)
        DeleteObject(hpalCurrent);
}

void TProgressBox::SetupWindow() {
    // The box goes directly behind the window that has the focus.
    QWidget* focused = QApplication::activeWindow();
    setWindowTitle(QString::fromStdString(box_->caption));
    bar_->setRange(0, 100);
    // Box::percent starts at 0 too, which lets the stack skip a first request for 0.
    bar_->setValue(0);
    message_->setText(QString::fromStdString(box_->message));
    displayImage_->setChecked(box_->displayImage != 0);
    move(Units(40, 23, 0, 0).topLeft());
    show();
    cancel_->setFocus();
    // The pointer was taken before show(), because showing can make this box the active window.
    // With no active window before, nothing is raised over the box.
    if (focused != nullptr && focused != this) {
        focused->raise();
        focused->activateWindow();
    }
}

QWidget* TProgressBox::Control(int id) const {
    for (QWidget* child : findChildren<QWidget*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

// QProgressBar ignores values outside its range, so the caller has to clamp first.
void TProgressBox::SetPercent(int percent) {
    bar_->setValue(percent);
}

void TProgressBox::SetMessage(const std::string& message) {
    message_->setText(QString::fromStdString(message));
}

// The check box is tested again here because a queued call may run after the user has cleared it.
void TProgressBox::UpdateImage(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    if (image == 0 || box_->displayImage == 0)
        return;
    hMMHeader = image;
    v_index = position;
    MAP_AutoMap(image, position);
    // The palette belongs to the previous DIB. Zeroing the handle keeps the destructor from
    // deleting it twice when no new DIB results.
    if (hpalCurrent != 0)
        DeleteObject(hpalCurrent);
    hpalCurrent = 0;
    hDIB = DM_UpdateCurrentDIB(image, position, hDIB);
    if (hDIB != 0)
        hpalCurrent = DM_CreateDibPalette(hDIB);
    // Only schedules the paint; the drawing happens when events are next handled.
    preview_->update();
}

void TProgressBox::EvDrawItem(HDC dc, const RECT& item) {
    const int itemWidth = item.right - item.left;
    const int itemHeight = item.bottom - item.top;
    // The image may have been deleted since its preview was made: it then
    // has no size, and the preview is drawn black as when there is none.
    const double imageWidth = hDIB != 0 ? MM_GetWidth(hMMHeader) : 0;
    const double imageHeight = hDIB != 0 ? MM_GetHeight(hMMHeader) : 0;
    PatBlt(dc, item.left, item.top, itemWidth, itemHeight, BLACKNESS);
    if (imageWidth <= 0 || imageHeight <= 0)
        return;
    const HPALETTE previous = SelectPalette(dc, hpalCurrent, 0);
    RealizePalette(dc);
    // The smaller ratio makes the whole plane fit. In a 222 by 261 area a 300 by 150 plane gets
    // min(0.74, 1.74) = 0.74, so it is drawn 222 by 111 at left 0, top 75. Small planes are
    // enlarged the same way.
    const double ratio = std::min(itemWidth / imageWidth, itemHeight / imageHeight);
    const int width = int(imageWidth * ratio);
    const int height = int(imageHeight * ratio);
    const int left = int(item.left + (itemWidth - imageWidth * ratio) * 0.5);
    const int top = int(item.top + (itemHeight - imageHeight * ratio) * 0.5);
    DM_StretchDibBlt(dc, left, top, width, height, hDIB, 0, 0, int32_t(imageWidth),
                     int32_t(imageHeight), SRCCOPY);
    // The palette must not stay selected in the context, since UpdateImage deletes it later.
    SelectPalette(dc, previous, 0);
}

// Takes effect for this box at once and for boxes opened later through the setting; other open
// boxes keep their own flag.
void TProgressBox::EvDisplayImage(bool checked) {
    box_->displayImage = checked ? 1 : 0;
    WriteDisplayImage(checked);
}

// Only raises the flag. The window stays until TakeCancelled finds it set while this box is on
// top.
void TProgressBox::Cancel() {
    box_->cancel = 1;
}

} // namespace progress
