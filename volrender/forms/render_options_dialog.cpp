/*
 * Edits how the 3-D viewer renders: dimension rows, method, intensity window, output size,
 * perspective and 24-bit splitting. Handlers write to the shared block, then ask the frame to
 * render, to reallocate its result or to reload. The intensity window has two stages: the sliders
 * change pendingLow and pendingHigh, and the values reach the volume source when a drag ends or
 * Enter is pressed. showOptions reloads the controls from the block and must run before the dialog
 * shows current values.
 */
#include "render_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "control_ids.h"
#include "host/position_text.h"
#include "platform/msgbox.h"
#include "tsn_frame.h"
#include "viewer3d/view_options.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

QString Fixed2(double value) {
    return QString::fromStdString(FormatNumber("%.2f", value));
}

} // namespace

RenderOptionsDialog::RenderOptionsDialog(TsnFrame* frame, Viewer3DBlock* block)
    : QDialog(frame, Qt::Dialog), frame_(frame), block_(block) {
    setWindowTitle("Render Options");
    setModal(false);
    auto* grid = new QGridLayout(this);
    depthLabel_ = WithId(new QLabel("Depth Dim", this), 1058);
    depth_ = WithId(new QComboBox(this), 1030);
    sequenceLabel_ = WithId(new QLabel("Seq Dim", this), 1059);
    sequence_ = WithId(new QComboBox(this), 1056);
    grid->addWidget(depthLabel_, 0, 0);
    grid->addWidget(depth_, 0, 1);
    grid->addWidget(sequenceLabel_, 0, 2);
    grid->addWidget(sequence_, 0, 3);
    methods_ = new QButtonGroup(this);
    const char* names[4] = {"Maximum Intensity", "Minimum Intensity", "Opacity Blending",
                            "First Intersection"};
    // The number m is at once the group id, the method stored in the volume source and the grid
    // position: m 3 gets control id 1008 in row 2, column 2.
    for (int m = 0; m < 4; ++m) {
        auto* button = WithId(new QRadioButton(names[m], this), 1005 + m);
        methods_->addButton(button, m);
        grid->addWidget(button, 1 + m / 2, (m % 2) * 2, 1, 2);
    }
    grid->addWidget(new QLabel("Include intensities between", this), 3, 0, 1, 4);
    low_ = WithId(new QSlider(Qt::Horizontal, this), 1012);
    high_ = WithId(new QSlider(Qt::Horizontal, this), 1013);
    // These are positions, not intensities; they are converted to and from intensities against the
    // volume's rangeTop.
    for (QSlider* s : {low_, high_})
        s->setRange(0, 255);
    lowEdit_ = WithId(new QLineEdit(this), 1014);
    highEdit_ = WithId(new QLineEdit(this), 1015);
    grid->addWidget(low_, 4, 0, 1, 3);
    grid->addWidget(lowEdit_, 4, 3);
    grid->addWidget(high_, 5, 0, 1, 3);
    grid->addWidget(highEdit_, 5, 3);
    grid->addWidget(new QLabel("Output Image Size:", this), 6, 0);
    width_ = WithId(new QLineEdit(this), 1009);
    height_ = WithId(new QLineEdit(this), 1010);
    setSize_ = WithId(new QPushButton("Set Size", this), 1016);
    // Leaves Enter to keyPressEvent, which applies the intensity and size edits together.
    setSize_->setAutoDefault(false);
    grid->addWidget(width_, 6, 1);
    grid->addWidget(height_, 6, 2);
    grid->addWidget(setSize_, 6, 3);
    perspective_ = WithId(new QCheckBox("Perspective", this), 1011);
    split_ = WithId(new QCheckBox("Split 24-bit into 3x8-bit", this), 1017);
    grid->addWidget(perspective_, 7, 0, 1, 2);
    grid->addWidget(split_, 7, 2, 1, 2);
    auto* close = WithId(new QPushButton("Close", this), 2);
    close->setAutoDefault(false);
    grid->addWidget(close, 8, 3);

    // valueChanged reports each step with endTrack false, and sliderReleased reports the end with
    // true, so a drag updates the numbers as it goes and renders once at the end.
    connect(low_, &QSlider::valueChanged, this, [this](int p) { lowSliderMoved(p, false); });
    connect(high_, &QSlider::valueChanged, this, [this](int p) { highSliderMoved(p, false); });
    connect(low_, &QSlider::sliderReleased, this, [this] { lowSliderMoved(low_->value(), true); });
    connect(high_, &QSlider::sliderReleased, this,
            [this] { highSliderMoved(high_->value(), true); });
    connect(setSize_, &QPushButton::clicked, this, [this] { applySize(); });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(methods_, &QButtonGroup::idClicked, this, [this](int m) { methodChosen(m); });
    // clicked fires for the user's clicks but not for setChecked, so showOptions can set the box
    // without starting a render.
    connect(perspective_, &QCheckBox::clicked, this, [this](bool on) {
        block_->viewer.settings.perspective = on ? 1 : 0;
        frame_->computeCamera();
        frame_->StartTask(kTaskRender);
    });
    connect(split_, &QCheckBox::clicked, this, [this](bool on) {
        block_->viewer.split24 = on ? 1 : 0;
        frame_->reallocateResult();
    });
    connect(depth_, &QComboBox::activated, this, [this] { rowChosen(true); });
    connect(sequence_, &QComboBox::activated, this, [this] { rowChosen(false); });
}

void RenderOptionsDialog::fillRows() {
    const DimensionTable& table = block_->viewer.context.table;
    filling_ = true;
    for (QComboBox* box : {depth_, sequence_}) {
        box->clear();
        // Rows are added in table order, so a combo box index is also a row number in the table;
        // rowChosen relies on this.
        for (int r = 0; r < table.count; ++r)
            box->addItem(QString::fromLatin1(table.rows[std::size_t(r)].name));
    }
    depth_->setCurrentIndex(table.count >= 1 ? table.depthRow : -1);
    sequence_->setCurrentIndex(table.count >= 2 ? table.seqRow : -1);
    depth_->setEnabled(table.count >= 1);
    depthLabel_->setEnabled(table.count >= 1);
    sequence_->setEnabled(table.count >= 2);
    sequenceLabel_->setEnabled(table.count >= 2);
    filling_ = false;
}

void RenderOptionsDialog::setSliders() {
    const double top = block_->viewer.vs.rangeTop;
    // setValue emits valueChanged, which would lead back through the slider handlers into this
    // method; the flag makes them return at once.
    filling_ = true;
    // With a range top near zero there is no usable scale, so the sliders keep their positions
    // while the edits still show the pending values.
    if (top > 0.0001) {
        low_->setValue(IntensitySliderPosition(block_->pendingLow, top));
        high_->setValue(IntensitySliderPosition(block_->pendingHigh, top));
    }
    lowEdit_->setText(Fixed2(block_->pendingLow));
    highEdit_->setText(Fixed2(block_->pendingHigh));
    filling_ = false;
}

void RenderOptionsDialog::showOptions() {
    Viewer3D& v = block_->viewer;
    fillRows();
    if (QAbstractButton* b = methods_->button(v.vs.method))
        b->setChecked(true);
    width_->setText(QString::number(v.settings.outputWidth));
    height_->setText(QString::number(v.settings.outputHeight));
    perspective_->setChecked(v.settings.perspective == 1);
    split_->setChecked(v.split24 != 0);
    // Restarts from the window in force, dropping pending values that were never applied. Must
    // come before setSliders, which reads them.
    block_->pendingLow = v.vs.windowLow;
    block_->pendingHigh = v.vs.windowHigh;
    setSliders();
    show();
    raise();
    activateWindow();
}

void RenderOptionsDialog::enableAnimationControls(bool enable) {
    for (QAbstractButton* b : methods_->buttons())
        b->setEnabled(enable);
    // The combo boxes and the text edits are not switched here and keep their state.
    for (QWidget* w : std::initializer_list<QWidget*>{perspective_, low_, high_, setSize_, split_})
        w->setEnabled(enable);
}

void RenderOptionsDialog::lowSliderMoved(int position, bool endTrack) {
    if (filling_)
        return;
    const double top = block_->viewer.vs.rangeTop;
    block_->pendingLow = IntensitySliderValue(position, top);
    // Low pushes high along so that the window never inverts: with high at 100, moving low to 120
    // sets both to 120.
    if (block_->pendingLow > block_->pendingHigh)
        block_->pendingHigh = block_->pendingLow;
    setSliders();
    // While the handle is held, nothing is applied. A step by key or wheel moves the slider
    // without holding it, so it is applied at once.
    if (endTrack || !low_->isSliderDown())
        applyWindow();
}

void RenderOptionsDialog::highSliderMoved(int position, bool endTrack) {
    if (filling_)
        return;
    const double top = block_->viewer.vs.rangeTop;
    block_->pendingHigh = IntensitySliderValue(position, top);
    // Mirror of the low slider: with low at 100, moving high down to 80 sets both to 80.
    if (block_->pendingHigh < block_->pendingLow)
        block_->pendingLow = block_->pendingHigh;
    setSliders();
    if (endTrack || !high_->isSliderDown())
        applyWindow();
}

void RenderOptionsDialog::applyWindow() {
    block_->viewer.vs.windowLow = block_->pendingLow;
    block_->viewer.vs.windowHigh = block_->pendingHigh;
    frame_->StartTask(kTaskRender);
}

void RenderOptionsDialog::applySize() {
    OutputSize size{block_->viewer.settings.outputWidth, block_->viewer.settings.outputHeight};
    if (!ReadOutputSize(width_->text().toStdString(), height_->text().toStdString(), size)) {
        MessageBox(platform::HandleOf(this), kOutputSizeRefused, "Render Options",
                   MB_OK | MB_ICONEXCLAMATION);
        // A refused entry leaves the settings untouched, and the edits go back to the size still
        // in use.
        width_->setText(QString::number(block_->viewer.settings.outputWidth));
        height_->setText(QString::number(block_->viewer.settings.outputHeight));
        return;
    }
    block_->viewer.settings.outputWidth = size.width;
    block_->viewer.settings.outputHeight = size.height;
    frame_->reallocateResult();
}

void RenderOptionsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const double top = block_->viewer.vs.rangeTop;
        const IntensityWindow w =
            NormaliseWindow(lowEdit_->text().toStdString(), highEdit_->text().toStdString(),
                            block_->pendingHigh, top);
        // The results go to the pending values as well as to the volume source, so the sliders,
        // edits and window agree afterwards.
        block_->pendingLow = w.low;
        block_->pendingHigh = w.high;
        setSliders();
        block_->viewer.vs.windowLow = w.low;
        block_->viewer.vs.windowHigh = w.high;
        // Called even when the size edits are unchanged; an accepted size makes the frame
        // reallocate its result.
        applySize();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RenderOptionsDialog::methodChosen(int method) {
    // The host is told on each choice, even of the method already set, and before the viewer
    // changes. A render starts just when the method differs.
    if (block_->host != 0)
        SendMessage(block_->host, VRN_RENDER_METHOD, 0, LPARAM(method));
    if (method != block_->viewer.vs.method) {
        block_->viewer.vs.method = method;
        frame_->StartTask(kTaskRender);
    }
}

void RenderOptionsDialog::rowChosen(bool depth) {
    if (filling_)
        return;
    DimensionTable& table = block_->viewer.context.table;
    if (depth)
        ChooseDepthRow(table, depth_->currentIndex());
    else
        ChooseSeqRow(table, sequence_->currentIndex());
    // Both boxes are read back from the table, since the row it settled on may not be the one
    // picked and the other row may have moved too.
    filling_ = true;
    depth_->setCurrentIndex(table.depthRow);
    sequence_->setCurrentIndex(table.count >= 2 ? table.seqRow : -1);
    filling_ = false;
    frame_->reloadAlongDepthRow();
}

} // namespace volrender
