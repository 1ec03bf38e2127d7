/*
 * Builds the key-frame controls and passes what the user does on to the frame, which does the work
 * of adding, deleting, animating and showing. In the other direction the frame fills the list and
 * the time choice through the row methods and setTimeChoice, and reads back the zoom, length, time
 * plane and selected rows. The panel keeps no key frames itself, just their texts in the list. The
 * zoom slider alone writes directly to the shared viewer block before it asks the frame to render.
 */
#include "key_frame_panel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include "control_ids.h"
#include "tsn_frame.h"

namespace volrender {
namespace {

QString ZoomText(int position) {
    return QString::asprintf("Zoom: %1.1f", position * 0.1);
}

} // namespace

KeyFramePanel::KeyFramePanel(TsnFrame* frame, Viewer3DBlock* block)
    : QWidget(frame), frame_(frame), block_(block) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    // A report list: one column "Keyframes", full rows selected, grid lines.
    list_ = WithId(new QTableWidget(0, 1, this), 1000);
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    list_->setHorizontalHeaderLabels({"Keyframes"});
    list_->setColumnWidth(0, 256);
    list_->verticalHeader()->hide();
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list has the keyboard focus when rows are selected, so its Delete key has to be caught
    // in eventFilter.
    list_->installEventFilter(this);
    grid->addWidget(list_, 0, 0, 5, 1);
    grid->addWidget(new QLabel("Length", this), 1, 1);
    length_ = WithId(new QLineEdit("10", this), 1001);
    grid->addWidget(length_, 1, 2);
    keyFrame_ = WithId(new QPushButton("Key Frame", this), 1002);
    deleteAll_ = WithId(new QPushButton("Delete", this), 1003);
    animate_ = WithId(new QPushButton("Animate", this), 1004);
    show_ = WithId(new QPushButton("Show", this), 1057);
    grid->addWidget(keyFrame_, 2, 1);
    grid->addWidget(deleteAll_, 2, 2);
    grid->addWidget(animate_, 3, 1);
    grid->addWidget(show_, 3, 2);
    timeLabel_ = WithId(new QLabel("Time", this), 1071);
    time_ = WithId(new QComboBox(this), 1072);
    grid->addWidget(timeLabel_, 4, 1);
    grid->addWidget(time_, 4, 2);
    zoom_ = WithId(new QSlider(Qt::Horizontal, this), 1006);
    // Positions 2 to 50 stand for zooms 0.2 to 5.0. Zero must stay out of the range because the
    // zoom is a divisor below.
    zoom_->setRange(2, 50);
    zoom_->setValue(10);
    zoomLabel_ = WithId(new QLabel(ZoomText(10), this), 1078);
    grid->addWidget(zoomLabel_, 1, 3);
    grid->addWidget(zoom_, 2, 3);
    for (QPushButton* b : {keyFrame_, deleteAll_, animate_, show_})
        b->setAutoDefault(false);

    connect(keyFrame_, &QPushButton::clicked, this, [this] { frame_->AddKeyFrame(); });
    connect(deleteAll_, &QPushButton::clicked, this, [this] { frame_->DeleteAllKeyFrames(); });
    connect(animate_, &QPushButton::clicked, this,
            [this] { frame_->WindowMessage(WM_COMMAND, kCommandAnimate, 0); });
    connect(show_, &QPushButton::clicked, this, [this] { frame_->showResult(); });
    // activated comes from the user's choice and not from setCurrentIndex, so setTimeChoice can
    // refill the box without loading a plane.
    connect(time_, &QComboBox::activated, this,
            [this](int index) { frame_->showTimePlane(index); });
    // Connected after the starting value is set, so building the panel starts no render. Zoom 2.0
    // gives a translation of -2.5 and zoom 0.2 gives -25; the camera has to be computed from it
    // before the render task starts.
    connect(zoom_, &QSlider::valueChanged, this, [this](int position) {
        zoomLabel_->setText(ZoomText(position));
        block_->viewer.settings.translationZ = -5.0f / zoom();
        frame_->computeCamera();
        frame_->StartTask(kTaskRender);
    });
}

float KeyFramePanel::zoom() const {
    return float(zoom_->value()) * 0.1f;
}

int KeyFramePanel::timeIndex() const {
    return time_->currentIndex();
}

QString KeyFramePanel::lengthText() const {
    return length_->text();
}

// An empty name leaves the label as it was. With no planes, or when disabled, the index is -1, and
// timeIndex() returns that to its callers.
void KeyFramePanel::setTimeChoice(bool enabled, const QString& name, int planes) {
    if (!name.isEmpty())
        timeLabel_->setText(name);
    time_->clear();
    if (enabled)
        for (int i = 0; i < planes; ++i)
            time_->addItem(QString::asprintf("%d", i));
    time_->setCurrentIndex(enabled && planes > 0 ? 0 : -1);
    time_->setEnabled(enabled);
    timeLabel_->setEnabled(enabled);
}

// The row may be 0 up to the current row count, the last meaning an append. The table takes
// ownership of the new item.
void KeyFramePanel::insertRow(int row, const QString& text) {
    list_->insertRow(row);
    list_->setItem(row, 0, new QTableWidgetItem(text));
    list_->scrollToItem(list_->item(row, 0));
}

void KeyFramePanel::removeRow(int row) {
    list_->removeRow(row);
}

void KeyFramePanel::clearRows() {
    // Dropping the rows this way keeps the "Keyframes" header and the column width.
    list_->setRowCount(0);
}

// A caller that removes these rows should go from the last to the first, since each removal shifts
// the rows below it.
std::vector<int> KeyFramePanel::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < list_->rowCount(); ++i)
        if (list_->item(i, 0) != nullptr && list_->item(i, 0)->isSelected())
            rows.push_back(i);
    return rows;
}

// The time box is left out, as its state depends on the sequence row and belongs to setTimeChoice.
void KeyFramePanel::enableAnimationControls(bool enable) {
    for (QWidget* w : std::initializer_list<QWidget*>{list_, length_, keyFrame_, zoom_, deleteAll_,
                                                      animate_, show_})
        w->setEnabled(enable);
}

void KeyFramePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        frame_->WindowMessage(WM_COMMAND, kCommandKeyFramePanel, 0);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returning true keeps the key from the list. Delete typed in the length field is not caught and
// still edits the text.
bool KeyFramePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        frame_->DeleteSelectedKeyFrames();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace volrender
