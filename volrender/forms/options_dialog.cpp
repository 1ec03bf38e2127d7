/*
 * Edits the orthogonal view's options on a private copy and hands them to the viewer on request.
 * ShowOrthoOptions must run first: it fills the controls and `pending_` from the viewer, after
 * which the controls' slots change `pending_`. Apply first settles the typed intensity bounds,
 * then passes the copy to ApplyOrthoOptions, which stores it, reloads the volume if the depth
 * dimension changed, and redraws. Cancel simply runs ShowOrthoOptions again. Controls are not kept
 * as members but found by the id stored on each.
 */
#include "options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "ortho/ortho_options.h"
#include "ortho/record_list.h"
#include "ortho_frame.h"
#include "record_dialog.h"
#include "volrender/volrender.h"
#include "volume/dimension_names.h"

namespace volrender {
namespace {

constexpr int kDepthId = 1011, kDepthLabelId = 1052;
constexpr int kAnimId = 1049, kAnimLabelId = 1053;
constexpr int kBestZId = 1050;
// The position in this array is the display mode itself, so the order must match the names in the
// constructor.
constexpr int kModeIds[] = {1012, 1013, 1014};
constexpr int kLowBarId = 1006, kHighBarId = 1015;
constexpr int kLowEditId = 1019, kHighEditId = 1020;
constexpr int kXyZoomId = 1016, kZZoomId = 1045;
constexpr int kOptionsApplyId = 1018, kOptionsCancelId = 1061, kOptionsCloseId = 1060;

template <class W> W* OptionControl(W* widget, int id) {
    widget->setProperty("controlId", id);
    return widget;
}

} // namespace

// The combo boxes and edits stay empty here until ShowOrthoOptions fills them. `records` may be
// null.
OrthoOptionsDialog::OrthoOptionsDialog(OrtFrame* frame, RecordListDialog* records)
    : QDialog(frame, Qt::Tool), frame_(frame), records_(records) {
    setProperty("controlId", 109);
    setWindowTitle("Orthogonal View Options");
    auto* grid = new QGridLayout(this);
    grid->addWidget(OptionControl(new QLabel("Depth Dim", this), kDepthLabelId), 0, 0);
    auto* depth = OptionControl(new QComboBox(this), kDepthId);
    grid->addWidget(depth, 0, 1);
    grid->addWidget(OptionControl(new QLabel("Anim Dim", this), kAnimLabelId), 1, 0);
    auto* anim = OptionControl(new QComboBox(this), kAnimId);
    grid->addWidget(anim, 1, 1);
    auto* bestZ = OptionControl(new QCheckBox("Best Z Slice", this), kBestZId);
    grid->addWidget(bestZ, 2, 0, 1, 2);
    // Written straight to the viewer, so this box takes effect without Apply and Cancel does not
    // take it back.
    connect(bestZ, &QCheckBox::toggled, this,
            [this](bool on) { frame_->viewer().bestZSlice = on; });

    auto* modes = new QGroupBox("Display Mode", this);
    auto* modeRows = new QVBoxLayout(modes);
    const char* modeNames[] = {"Single Slice", "Maximum Intensity", "Minimum Intensity"};
    for (int m = 0; m < 3; ++m) {
        auto* radio = OptionControl(new QRadioButton(modeNames[m], modes), kModeIds[m]);
        modeRows->addWidget(radio);
        // A change of mode toggles two buttons, one off and one on; just the one going on sets the
        // mode.
        connect(radio, &QRadioButton::toggled, this, [this, m](bool on) {
            if (on)
                pending_.mode = m;
        });
    }
    grid->addWidget(modes, 3, 0, 1, 2);

    auto* window = new QGroupBox("Include Intensities Between", this);
    auto* windowGrid = new QGridLayout(window);
    for (int id : {kLowBarId, kHighBarId}) {
        auto* bar = OptionControl(new QSlider(Qt::Horizontal, window), id);
        // The 255 here is the divisor in lowMoved and highMoved; the two must change together.
        bar->setRange(0, 255);
        windowGrid->addWidget(bar, id == kLowBarId ? 0 : 1, 0);
        connect(bar, &QSlider::valueChanged, this,
                [this, id](int p) { id == kLowBarId ? lowMoved(p) : highMoved(p); });
    }
    windowGrid->addWidget(OptionControl(new QLineEdit(window), kLowEditId), 0, 1);
    windowGrid->addWidget(OptionControl(new QLineEdit(window), kHighEditId), 1, 1);
    grid->addWidget(window, 4, 0, 1, 2);

    auto* zoom = new QGroupBox("Zoom Factor", this);
    auto* zoomRow = new QHBoxLayout(zoom);
    for (int id : {kXyZoomId, kZZoomId}) {
        zoomRow->addWidget(new QLabel(id == kXyZoomId ? "XY:" : "Z:", zoom));
        auto* list = OptionControl(new QComboBox(zoom), id);
        zoomRow->addWidget(list);
        connect(list, &QComboBox::currentIndexChanged, this, [this, id](int item) {
            // Clearing the list reports index -1, which must not reach the array. The values are
            // looked up by list position, so kZoomValues and kZoomItems must run in the same
            // order.
            if (item >= 0 && item < int(kZoomValues.size()))
                (id == kXyZoomId ? pending_.xyZoom : pending_.zZoom) =
                    kZoomValues[std::size_t(item)];
        });
    }
    grid->addWidget(zoom, 5, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    const auto button = [&](int id, const char* text) {
        auto* b = OptionControl(new QPushButton(text, this), id);
        // A button with auto-default would take Enter for a click; without it the key reaches
        // keyPressEvent.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(kOptionsApplyId, "Apply"), &QPushButton::clicked, this,
            &OrthoOptionsDialog::Apply);
    // Reading the viewer's values again drops the pending changes and leaves the dialog open.
    connect(button(kOptionsCancelId, "Cancel"), &QPushButton::clicked, this,
            &OrthoOptionsDialog::ShowOrthoOptions);
    connect(button(kOptionsCloseId, "Close"), &QPushButton::clicked, this, &QWidget::hide);
    grid->addLayout(buttons, 6, 0, 1, 2);

    connect(depth, &QComboBox::currentIndexChanged, this, &OrthoOptionsDialog::depthChosen);
    connect(anim, &QComboBox::currentIndexChanged, this, &OrthoOptionsDialog::animationChosen);
}

// A child without the property reads as 0, so 0 cannot serve as an id. An unknown id gives null,
// which the callers here do not expect.
QWidget* OrthoOptionsDialog::control(int id) const {
    for (QWidget* child : findChildren<QWidget*>())
        if (child->property("controlId").toInt() == id)
            return child;
    return nullptr;
}

// The cast is unchecked: the id has to belong to a combo box.
QComboBox* OrthoOptionsDialog::combo(int id) const {
    return static_cast<QComboBox*>(control(id));
}

double OrthoOptionsDialog::maximum() const {
    return frame_->viewer().vs.rangeTop;
}

void OrthoOptionsDialog::ShowOrthoOptions() {
    OrthoViewer& v = frame_->viewer();
    const DimensionTable& table = v.context.table;
    // Signals of all children are held back while the controls are filled. Otherwise clear() and
    // setCurrentIndex() would run the slots and overwrite `pending_` with passing values.
    std::vector<QSignalBlocker> quiet;
    for (QWidget* child : findChildren<QWidget*>())
        quiet.emplace_back(child);

    QStringList rows;
    for (int r = 0; r < table.count; ++r)
        rows << QString::asprintf("%.40s (%d)", table.rows[std::size_t(r)].name,
                                  table.rows[std::size_t(r)].size);
    QComboBox* depth = combo(kDepthId);
    QComboBox* anim = combo(kAnimId);
    depth->clear();
    anim->clear();
    // One dimension is enough for a depth choice; an animation needs a second one beside it.
    const bool haveDepth = table.count >= 1, haveAnim = table.count >= 2;
    for (int id : {kDepthId, kDepthLabelId})
        control(id)->setEnabled(haveDepth);
    for (int id : {kAnimId, kAnimLabelId})
        control(id)->setEnabled(haveAnim);
    if (haveDepth) {
        depth->addItems(rows);
        depth->setCurrentIndex(table.depthRow);
    }
    if (haveAnim) {
        anim->addItems(rows);
        anim->setCurrentIndex(table.seqRow);
    }
    // Both rows have to be set before enableBestZ, which looks at the pending depth row and not at
    // the viewer's.
    pending_.depthRow = table.depthRow;
    pending_.seqRow = table.seqRow;
    enableBestZ();

    OrthoGeometry& g = v.geo;
    // A z zoom of practically zero is replaced by 1 in the viewer's own geometry, so it holds even
    // if the dialog is closed without Apply.
    if (std::fabs(g.zZoom) <= 0.0001f)
        g.zZoom = 1.0f;
    for (int id : {kXyZoomId, kZZoomId}) {
        QComboBox* list = combo(id);
        list->clear();
        for (const char* item : kZoomItems)
            list->addItem(item);
        list->setCurrentIndex(ZoomItem(id == kXyZoomId ? g.xyZoom : g.zZoom));
    }
    // Taken from the geometry and not from the list entry, so an Apply without a new choice hands
    // back the same numbers.
    pending_.xyZoom = g.xyZoom;
    pending_.zZoom = g.zZoom;

    for (int m = 0; m < 3; ++m)
        static_cast<QRadioButton*>(control(kModeIds[m]))->setChecked(m == v.displayMode);
    pending_.mode = v.displayMode;

    pending_.low = v.windowLow;
    pending_.high = v.windowHigh;
    showWindow();
    // Lets the signals go again before the dialog appears, so that the user's changes are heard.
    quiet.clear();
    show();
    raise();
    activateWindow();
}

void OrthoOptionsDialog::showWindow() {
    // The sliders have just 256 positions, and their slots would write the rounded value back.
    // With a maximum of 1000, a bound of 100 shown at position 26 would return as 101.96.
    const QSignalBlocker lowBar(control(kLowBarId)), highBar(control(kHighBarId));
    // Without a usable maximum there is no scale to place the sliders on; they stay put and the
    // edits alone are updated.
    if (maximum() > 0.0001) {
        static_cast<QSlider*>(control(kLowBarId))
            ->setValue(WindowTrackbar(pending_.low, maximum()));
        static_cast<QSlider*>(control(kHighBarId))
            ->setValue(WindowTrackbar(pending_.high, maximum()));
    }
    static_cast<QLineEdit*>(control(kLowEditId))
        ->setText(QString::fromStdString(EditText(pending_.low)));
    static_cast<QLineEdit*>(control(kHighEditId))
        ->setText(QString::fromStdString(EditText(pending_.high)));
}

void OrthoOptionsDialog::enableBestZ() {
    const DimensionTable& table = frame_->viewer().context.table;
    // The count is tested first, so the row is not looked up in a table too small to have it.
    const bool z =
        table.count >= 2 && SameNameNoCase(table.rows[std::size_t(pending_.depthRow)].name, "z");
    control(kBestZId)->setEnabled(z);
}

void OrthoOptionsDialog::depthChosen(int row) {
    const DimensionTable& table = frame_->viewer().context.table;
    // An emptied combo box reports -1.
    if (row < 0 || row >= table.count)
        return;
    pending_.depthRow = row;
    if (table.count >= 2) {
        // Depth and animation must not share a row. If both would be 2, the animation goes to 0;
        // if both would be 0, it goes to 1.
        if (pending_.seqRow == row) {
            pending_.seqRow = row == 0 ? 1 : 0;
            // Without the blocker the new index would call animationChosen from inside this slot.
            const QSignalBlocker quiet(combo(kAnimId));
            combo(kAnimId)->setCurrentIndex(pending_.seqRow);
        }
        enableBestZ();
    }
}

void OrthoOptionsDialog::animationChosen(int row) {
    const DimensionTable& table = frame_->viewer().context.table;
    if (row < 0 || row >= table.count)
        return;
    pending_.seqRow = row;
    // The same rule the other way round: the depth gives way to the animation. That can change
    // whether the depth is "z", so the check box is set again afterwards.
    if (pending_.depthRow == row) {
        pending_.depthRow = row == 0 ? 1 : 0;
        const QSignalBlocker quiet(combo(kDepthId));
        combo(kDepthId)->setCurrentIndex(pending_.depthRow);
    }
    enableBestZ();
}

// A dragged trackbar keeps its position; the other one follows it exactly
// when its bound is pulled along.
void OrthoOptionsDialog::lowMoved(int position) {
    // maximum() is a double, so nothing is lost to integer division: position 51 with a maximum of
    // 1000 gives 200.
    pending_.low = position * maximum() / 255;
    static_cast<QLineEdit*>(control(kLowEditId))
        ->setText(QString::fromStdString(EditText(pending_.low)));
    // Keeps low <= high by pulling the upper bound along: with high at 150, dragging low to 200
    // makes both 200. The blocker stops highMoved from computing it a second time.
    if (pending_.low > pending_.high) {
        pending_.high = pending_.low;
        const QSignalBlocker quiet(control(kHighBarId));
        static_cast<QSlider*>(control(kHighBarId))->setValue(position);
        static_cast<QLineEdit*>(control(kHighEditId))
            ->setText(QString::fromStdString(EditText(pending_.high)));
    }
}

void OrthoOptionsDialog::highMoved(int position) {
    pending_.high = position * maximum() / 255;
    static_cast<QLineEdit*>(control(kHighEditId))
        ->setText(QString::fromStdString(EditText(pending_.high)));
    // The mirror case: an upper bound dragged below the lower one takes it down to the same value
    // and position.
    if (pending_.high < pending_.low) {
        pending_.low = pending_.high;
        const QSignalBlocker quiet(control(kLowBarId));
        static_cast<QSlider*>(control(kLowBarId))->setValue(position);
        static_cast<QLineEdit*>(control(kLowEditId))
            ->setText(QString::fromStdString(EditText(pending_.low)));
    }
}

// The edits have no slot of their own, so typed text counts from this call on. The corrected pair
// is written back to the sliders and edits, which may change what the user typed.
void OrthoOptionsDialog::NormaliseEdits() {
    const auto number = [this](int id) {
        return EditNumber(static_cast<QLineEdit*>(control(id))->text().toStdString());
    };
    const IntensityWindow w =
        NormaliseWindow(number(kLowEditId), number(kHighEditId), pending_.high, maximum());
    pending_.low = w.low;
    pending_.high = w.high;
    showWindow();
}

void OrthoOptionsDialog::Apply() {
    // Takes in bounds that were typed without pressing Enter.
    NormaliseEdits();
    ApplyOrthoOptions(*frame_, pending_, records_);
}

void OrthoOptionsDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter settles the typed bounds without applying them. Returning here keeps the key from
        // QDialog's own handling of it.
        NormaliseEdits();
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Works on the frame and the options alone, with no need of an open dialog; `records` may be null.
// The new settings are stored before the depth dimension is compared, so they hold on both
// branches.
void ApplyOrthoOptions(OrtFrame& frame, const OrthoOptions& o, RecordListDialog* records) {
    OrthoViewer& v = frame.viewer();
    v.displayMode = o.mode;
    if (v.host != 0)
        SendMessage(v.host, VRN_DISPLAY_MODE, 0, LPARAM(o.mode));
    v.windowLow = o.low;
    v.windowHigh = o.high;
    ApplyZoomGeometry(v.geo, o.xyZoom, o.zZoom);
    ReadSectionBox(v.geo, v.section);
    DimensionTable& table = v.context.table;
    table.depthRow = o.depthRow;
    table.seqRow = o.seqRow;
    // The dimension behind the row decides on a reload, not the row number. An empty table keeps
    // the present dimension.
    const int depthDim =
        table.count > 0 ? table.rows[std::size_t(table.depthRow)].dimension : v.depthDimension;
    if (depthDim == v.depthDimension) {
        // Same dimension: the loaded volume stays and its slices are locked at the new position.
        // Projections made from the old position are dropped.
        if (frame.SyncPositionOrtho()) {
            LockVolumeSlices(v.vs, v.context.position, v.depthDimension);
            if (v.displayMode != kSingleSlice)
                FreeProjectionBuffers(v);
        }
    } else {
        // A different depth dimension empties the record list, and an open list dialog has to be
        // refreshed to show that.
        ClearRecordList(v);
        if (records != nullptr && records->isVisible())
            records->RefreshRecordList();
        const MM_IMAGE_HANDLE image = v.vs.image;
        frame.TakeHostPosition();
        frame.LoadOrthoView(image, depthDim);
        // The reload sizes the volume anew: the applied window and zooms
        // hold for it.
        v.windowLow = o.low;
        v.windowHigh = o.high;
        ApplyZoomGeometry(v.geo, o.xyZoom, o.zZoom);
        UpdatePaneGeometry(v.geo, v.section);
    }
    // Nothing to draw on yet; the settings above are stored all the same.
    if (v.bitmap.bits.empty())
        return;
    if (v.displayMode == kSingleSlice) {
        // The scroll bars depend on the zoom, so they are redone when either zoom differs from the
        // one last noted.
        if (v.geo.xyZoom != v.lastXyZoom || v.geo.zZoom != v.lastZZoom) {
            v.lastXyZoom = v.geo.xyZoom;
            v.lastZZoom = v.geo.zZoom;
            if (frame.view() != nullptr)
                frame.view()->UpdateOrthoScrollBars();
        }
        frame.UpdateViews(v.cursor.x, v.cursor.y, v.cursor.z, false);
    } else {
        // The old projections may belong to another mode or intensity window, so they are freed
        // before the new ones are rendered.
        FreeProjectionBuffers(v);
        RenderProjectionViews(v);
        if (frame.view() != nullptr)
            frame.view()->viewport()->update();
    }
}

} // namespace volrender
