/*
 * Runs the 3-D viewer window: it loads a volume, renders it in slices from a zero-interval timer,
 * turns it with the mouse and plays key-frame animations into a result image. Toolbar buttons and
 * host messages meet in WindowMessage. One task runs at a time, render or animation; StartTask
 * ends the previous one, and StopTask restores the controls. The frame, its view and its dialogs
 * share one Viewer3DBlock, which holds the settings, the volume, the task and the result. Anything
 * that frees or replaces the volume has to stop the task first.
 */
#include "tsn_frame.h"

#include <cstdio>

#include <QAction>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>

#include "display_band.h"
#include "host/host_protocol.h"
#include "host/position_text.h"
#include "key_frame_panel.h"
#include "platform/msgbox.h"
#include "platform/window_classes.h"
#include "position_editor.h"
#include "progress_panel.h"
#include "rectilinear_dialog.h"
#include "render_options_dialog.h"
#include "rowbands/row_bands.h"
#include "viewer3d/volume_box.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

// A drag of 100 pixels turns the volume by 1 radian, about 57 degrees. The same factor scales
// movement along z, where 100 pixels are 1 unit.
constexpr float kRadiansPerPixel = 0.01f;
constexpr float kPi = 3.141592654f;
constexpr float kTurn = 6.283185307f;

constexpr const char* kLockFailureText =
    "Unable to lock image data. Not enough memory or maximum number of Image Handles exceeded. "
    "Cannot display image.";

// Brings an angle into -pi..pi by whole turns, so repeated drags cannot let it grow: 3.5 becomes
// 3.5 - 6.283 = -2.783.
float WrapRadians(float angle) {
    while (angle > kPi)
        angle -= kTurn;
    while (angle < -kPi)
        angle += kTurn;
    return angle;
}

// Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8000 gives 255, 128, 0.
QColor Colour(std::uint32_t rgb) {
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

} // namespace

TsnView::TsnView(QWidget* parent, Viewer3DBlock* block) : QWidget(parent), block_(block) {
    // With this attribute Qt does not clear the background before a paint, so PaintView3D has to
    // fill the area around the output itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TsnView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintView3D(painter);
}

void TsnView::PaintView3D(QPainter& painter) {
    const Viewer3D& v = block_->viewer;
    const int w = v.settings.outputWidth, h = v.settings.outputHeight;
    if (v.shownBitmap == 1 && !v.renderBitmap.bits.empty()) {
        // The QImage wraps the render buffer without copying it, so the buffer must stay in place
        // until drawImage returns. Its pixels are stored blue first.
        const QImage image(v.renderBitmap.bits.data(), v.renderBitmap.width, v.renderBitmap.height,
                           v.renderBitmap.stride, QImage::Format_BGR888);
        painter.drawImage(0, 0, image);
    } else {
        painter.fillRect(0, 0, w, h, Qt::black);
    }
    const QColor darkGrey(64, 64, 64);
    // Grey strips cover what lies right of and below the output. In an 800 x 600 view with a 512 x
    // 512 output they are 288 wide and 88 high; a view smaller than the output gets zero instead
    // of a negative size.
    painter.fillRect(w, 0, std::max(0, width() - w), h, darkGrey);
    painter.fillRect(0, h, width(), std::max(0, height() - h), darkGrey);
    DrawVolumeBox(painter);
}

void TsnView::DrawVolumeBox(QPainter& painter) {
    const Viewer3D& v = block_->viewer;
    for (const BoxLine& line : VolumeBoxLines(v.camera, v.settings, v.vs)) {
        // A pen of width 0 is cosmetic in Qt and draws one pixel wide under any transform.
        painter.setPen(QPen(Colour(line.rgb), 0));
        painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
    }
}

void TsnView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && block_->frame != nullptr)
        block_->frame->MouseRotate3D(WM_LBUTTONDOWN, event->globalPosition().toPoint(), false);
}

// Moves are passed on whatever button is down; the frame's dragging_ flag decides whether they
// count. Shift or Ctrl turns the drag into movement along z.
void TsnView::mouseMoveEvent(QMouseEvent* event) {
    if (block_->frame != nullptr)
        block_->frame->MouseRotate3D(
            0x0200 /* WM_MOUSEMOVE */, event->globalPosition().toPoint(),
            (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0);
}

void TsnView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && block_->frame != nullptr)
        block_->frame->MouseRotate3D(WM_LBUTTONUP, event->globalPosition().toPoint(), false);
}

TsnFrame::TsnFrame(QWidget* parent) : QWidget(parent), block_(std::make_unique<Viewer3DBlock>()) {
    CreateView3D();
}

// Builds the window once, from the constructor. The settings are filled before the view and
// dialogs that read them are made. If the view cannot be created, the function returns before the
// panel, the dialogs and the timer connection exist, so other methods test those pointers before
// use.
void TsnFrame::CreateView3D() {
    resize(0, 0);
    Viewer3DBlock& b = *block_;
    b.frame = this;
    Viewer3D& v = b.viewer;
    v.settings.perspective = ReadPerspectiveSetting();
    v.settings.translationZ = -5.0f;
    v.settings.outputWidth = v.settings.outputHeight = 512;
    v.renderThreads = rowbands::AllBandThreads();
    createToolBar();
    const HWND viewHandle = platform::CreateWindowOfClass(
        VOLRENDER_TSN_VIEW_CLASS, platform::RegisterWindow(this), block_.get());
    view_ = qobject_cast<QWidget*>(platform::ObjectOf(viewHandle));
    if (view_ == nullptr)
        return;
    // Gives the renderer a way to request a repaint without knowing the widget. RECT holds edges
    // while update takes a size, hence the subtractions.
    v.invalidate = [view = view_](const RECT& r) {
        view->update(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    CreateKeyFramePanel();
    optionsDialog_ = new RenderOptionsDialog(this, block_.get());
    positionEditor_ = std::make_unique<PositionEditor>(this, block_.get());
    // A zero interval makes Qt fire the timer whenever no other events are waiting, so a long
    // render leaves the window responsive.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { TaskTimerStep(); });
    computeCamera();
    StartTask(kTaskRender);
}

void TsnFrame::CreateKeyFramePanel() {
    keyFramePanel_ = new KeyFramePanel(this, block_.get());
    keyFramePanel_->hide();
}

TsnFrame::~TsnFrame() {
    CloseView3D();
    // The view's mouse handlers test this pointer, so clearing it keeps them from calling a frame
    // that is being destroyed.
    block_->frame = nullptr;
}

void TsnFrame::createToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto add = [this](WORD id, const char* text) {
        QAction* action = toolBar_->addAction(text);
        action->setData(int(id));
        // Buttons take the same route as host messages, so an exception in a command ends in
        // WindowMessage's handler and not in Qt's event loop.
        connect(action, &QAction::triggered, this,
                [this, id] { WindowMessage(WM_COMMAND, id, 0); });
        return action;
    };
    add(kCommandOptions, "Options");
    add(kCommandSnap, "Snap");
    toolBar_->addSeparator();
    animateAction_ = add(kCommandKeyFramePanel, "Animate");
    animateAction_->setCheckable(true);
    add(kCommandStop, "Stop");
    toolBar_->addSeparator();
    add(kCommandPosition, "Position");
    add(kCommandRectilinear, "Rectilinear");
    toolBar_->addSeparator();
    add(kCommandCloseWindow, "Close Window");
}

void TsnFrame::resizeEvent(QResizeEvent*) {
    LayoutView3D();
}

// Stacks toolbar, view, key-frame panel and display band from top to bottom; the view takes what
// is left. With 600 pixels above the band, a 30 pixel toolbar and a 100 pixel panel, the view gets
// 470. A hidden panel counts as 0, and a window too short for all of them gives the view height 0.
void TsnFrame::LayoutView3D() {
    const int w = width();
    const int h = height() - kDisplayBand;
    const int tb = toolBar_->sizeHint().height();
    toolBar_->setGeometry(0, 0, w, tb);
    const int p = keyFramePanel_ != nullptr && keyFramePanel_->isVisible()
                      ? keyFramePanel_->sizeHint().height()
                      : 0;
    const int v = std::max(0, h - tb - p);
    if (view_ != nullptr)
        view_->setGeometry(0, tb, w, v);
    if (keyFramePanel_ != nullptr && keyFramePanel_->isVisible())
        keyFramePanel_->setGeometry(0, tb + v, w, p);
    if (displayDialog_ != nullptr)
        displayDialog_->setGeometry(0, tb + v + p, w, kDisplayBand);
    update();
}

// Entry point for host messages and toolbar commands. An exception from any of them stops the
// running task and yields 0, the same value an unhandled message gives.
LRESULT TsnFrame::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        Viewer3DBlock& b = *block_;
        switch (message) {
        case VRM_SET_HOST:
            b.host = HWND(lParam);
            SetSharedPosition(reinterpret_cast<SharedPosition*>(wParam));
            return 1;
        case VRM_LOAD_3D: {
            const auto image = MM_IMAGE_HANDLE(lParam);
            // An animation reads the loaded volume and its dimension table, so a load is refused
            // before either is touched.
            if (b.task == kTaskAnimation)
                return 0;
            BuildDimensionTable(b.viewer.context.table, image);
            const DimensionTable& table = b.viewer.context.table;
            if (keyFramePanel_ != nullptr) {
                const bool sequence = table.count >= 2;
                keyFramePanel_->setTimeChoice(
                    sequence, QString(), sequence ? table.rows[std::size_t(table.seqRow)].size : 0);
            }
            return LoadView3D(image, -1);
        }
        case VRM_CLOSE_3D:
            CloseView3D();
            return 0;
        case VRM_RENDER:
            if (b.task == kTaskIdle || b.task == kTaskRender)
                rebuildDisplays();
            return 0;
        case VRM_HIDE_3D:
            if (optionsDialog_ != nullptr)
                optionsDialog_->hide();
            if (rectilinearDialog_ != nullptr)
                rectilinearDialog_->hide();
            if (positionEditor_ != nullptr)
                positionEditor_->hide();
            return 1;
        case VRM_STOP_3D:
            // The answer is inverted here: the host gets 0 when the viewer has stopped and 1 when
            // the user chose to let the animation go on.
            return StopQuery() == 1 ? 0 : 1;
        case VRM_ABORT:
            StopQuery();
            return 0;
        case WM_COMMAND:
            command(LOWORD(wParam));
            return 0;
        default:
            return 0;
        }
    } catch (...) {
        StopTask();
        return 0;
    }
}

void TsnFrame::command(WORD id) {
    switch (id) {
    case kCommandOptions:
        ShowRenderOptions();
        if (block_->host != 0)
            SendMessage(block_->host, VRN_SYNC_POSITION_3D, 0, 0);
        break;
    case kCommandSnap:
        // A running animation is stopped only with the user's consent; if that is refused, no
        // snapshot is taken.
        if (StopQuery() == 1)
            snapshot();
        break;
    case kCommandKeyFramePanel:
        ToggleKeyFramePanel();
        break;
    case kCommandAnimate:
        StartTask(kTaskAnimation);
        break;
    case kCommandRectilinear:
        ShowRectilinear();
        break;
    case kCommandStop:
        StopQuery();
        break;
    case kCommandPosition:
        if (positionEditor_ != nullptr) {
            positionEditor_->showCamera();
            positionEditor_->show();
        }
        break;
    case kCommandCloseWindow:
        if (block_->host != 0)
            SendMessage(block_->host, WM_CLOSE, 0, 0);
        break;
    case VRM_LUT_NOTIFY_CHANGED:
        rebuildDisplays();
        break;
    default:
        break;
    }
}

// Replaces the current volume and starts rendering; returns 1 on success and 0 otherwise. The old
// volume is released first, and the position is fetched before LoadVolume because the load reads
// it. A failed load is freed again, and only a lock failure shows a message.
LRESULT TsnFrame::LoadView3D(MM_IMAGE_HANDLE image, int depthDimension) {
    Viewer3D& v = block_->viewer;
    if (block_->task == kTaskAnimation)
        return 0;
    ReleaseVolume3D();
    SyncPositionAtLoad();
    const int r = LoadVolume(v.vs, v.context, image, depthDimension);
    if (r != kLoaded) {
        FreeVolume(v.vs);
        if (r == kLockFailed)
            MessageBox(platform::HandleOf(this), kLockFailureText, "3D Viewer", MB_OK);
        return 0;
    }
    block_->displaysMissing = false;
    DMM_ShowDialog(v.vs.display, 1);
    DMM_SetParentWnd(v.vs.display, platform::HandleOf(this));
    displayDialog_ = qobject_cast<QWidget*>(platform::ObjectOf(DMM_GetDialogHwnd(v.vs.display)));
    rectilinearDialog_ = new RectilinearDialog(this, block_.get());
    rectilinearDialog_->hide();
    computeCamera();
    AllocateResult(v);
    LayoutView3D();
    StartTask(kTaskRender);
    return 1;
}

// Takes down everything tied to the loaded volume. The task is stopped first because its timer
// step would go on reading the data freed below. The method also runs when nothing is loaded, as
// on the first load.
void TsnFrame::ReleaseVolume3D() {
    Viewer3D& v = block_->viewer;
    StopTask();
    computeCamera();
    FreeResult(v);
    if (view_ != nullptr)
        view_->update();
    if (keyFramePanel_ != nullptr && keyFramePanel_->isVisible())
        ToggleKeyFramePanel();
    delete rectilinearDialog_;
    rectilinearDialog_ = nullptr;
    displayDialog_ = nullptr;
    // Read before FreeVolume, so the perspective setting is written back only when there was a
    // volume to release.
    const bool hadVolume = v.vs.image != 0;
    FreeVolume(v.vs);
    v.shownBitmap = 0;
    v.currentRow = 0;
    if (hadVolume)
        WritePerspectiveSetting(v.settings.perspective);
}

// Can run twice, once for VRM_CLOSE_3D and again from the destructor, so each pointer is cleared
// after its object is deleted. The position editor goes after ReleaseVolume3D, which still updates
// it through computeCamera, and the key frames go before the panel that lists them.
void TsnFrame::CloseView3D() {
    StopTask();
    ReleaseVolume3D();
    positionEditor_.reset();
    delete optionsDialog_;
    optionsDialog_ = nullptr;
    if (keyFramePanel_ != nullptr) {
        DeleteAllKeyFrames();
        delete keyFramePanel_;
        keyFramePanel_ = nullptr;
    }
    FreeResult(block_->viewer);
}

// The host is asked to bring the shared position up to date before it is read; reading first would
// load the volume at an old position.
void TsnFrame::SyncPositionAtLoad() {
    SharedPosition* shared = GetSharedPosition();
    if (block_->host != 0)
        SendMessage(block_->host, VRN_SYNC_POSITION_3D, 0, 0);
    ReadSharedPosition(shared, block_->viewer.context.position);
}

// Takes over the host's position and tells whether the slices must be locked again. It returns
// false when there are fewer than two dimension rows or when the shared position belongs to
// another image.
bool TsnFrame::SyncPosition3D() {
    Viewer3D& v = block_->viewer;
    if (v.context.table.count < 2)
        return false;
    SharedPosition* shared = GetSharedPosition();
    if (block_->host != 0)
        SendMessage(block_->host, VRN_SYNC_POSITION_3D, 0, 0);
    if (shared == nullptr || shared->image != v.vs.image)
        return false;
    bool changed = false;
    // The channel dimension is left out of the comparison. A move from plane 4 to 5 in another
    // dimension reports a change, while a channel change alone does not, though the new position
    // is stored either way.
    for (int d = 1; d <= 9; ++d)
        if (d != v.vs.channelDim &&
            std::int64_t(v.context.position.Position[d]) != std::int64_t(shared->index[d]))
            changed = true;
    MM_VECTOR position{};
    if (!ReadSharedPosition(shared, position))
        return false;
    v.context.position = position;
    return changed;
}

void TsnFrame::rebuildDisplays() {
    Viewer3D& v = block_->viewer;
    if (!v.vs.loaded)
        return;
    ReleaseChannelDisplays(v.vs);
    // A channel whose map cannot be made leaves the later ones without
    // theirs: nothing is rendered until a rebuild succeeds.
    block_->displaysMissing = BuildChannelDisplays(v.vs) != 0;
    if (block_->displaysMissing) {
        StopTask();
        // Hides the last picture, so the view shows black and the box until a rebuild succeeds.
        v.shownBitmap = 0;
        if (view_ != nullptr)
            view_->update();
        return;
    }
    StartTask(kTaskRender);
}

void TsnFrame::computeCamera() {
    ComputeCamera(block_->viewer);
    if (positionEditor_ != nullptr)
        positionEditor_->showCamera();
}

// Replaces the result buffers, recomputes the camera and renders again from the first row.
void TsnFrame::reallocateResult() {
    Viewer3D& v = block_->viewer;
    FreeResult(v);
    AllocateResult(v);
    computeCamera();
    StartTask(kTaskRender);
}

void TsnFrame::reloadAlongDepthRow() {
    Viewer3D& v = block_->viewer;
    const DimensionTable& table = v.context.table;
    if (keyFramePanel_ != nullptr && table.count >= 1) {
        const DimensionEntry& seq = table.rows[std::size_t(table.seqRow)];
        keyFramePanel_->setTimeChoice(table.count >= 2, QString::fromLatin1(seq.name),
                                      table.count >= 2 ? seq.size : 0);
    }
    DeleteAllKeyFrames();
    // Copied because LoadView3D releases the present volume before it loads this image again along
    // the chosen depth row.
    const MM_IMAGE_HANDLE image = v.vs.image;
    if (image != 0 && table.count >= 1)
        LoadView3D(image, table.rows[std::size_t(table.depthRow)].dimension);
}

// Ends the running task and begins another; returns 0 only when an animation could not start. The
// task is recorded before startAnimation runs, so on failure StopTask sees an animation and undoes
// its controls and progress panel. A value that is neither render nor animation just leaves the
// viewer idle.
int TsnFrame::StartTask(int task) {
    Viewer3DBlock& b = *block_;
    Viewer3D& v = b.viewer;
    StopTask();
    b.task = task;
    // The host may have moved to another plane since the last task, so the slices are locked again
    // when the position changed, before any row is rendered.
    if (b.host != 0 && v.vs.loaded && SyncPosition3D()) {
        const DimensionTable& table = v.context.table;
        LockVolumeSlices(v.vs, v.context.position,
                         table.count >= 1 ? table.rows[std::size_t(table.depthRow)].dimension : -1);
    }
    if (task == kTaskRender) {
        v.currentRow = 0;
        v.shownBitmap = 1;
        EnableTaskControls(kTaskRender, false);
    } else if (task == kTaskAnimation) {
        if (startAnimation() != 0) {
            StopTask();
            return 0;
        }
    } else {
        b.task = kTaskIdle;
        return 1;
    }
    timer_.start();
    return 1;
}

// Returns 1 when nothing was running and 0 when a task was ended. It asks no question, so callers
// that need the user's consent go through StopQuery.
int TsnFrame::StopTask() {
    Viewer3DBlock& b = *block_;
    if (b.task == kTaskIdle)
        return 1;
    timer_.stop();
    if (b.task == kTaskRender)
        EnableTaskControls(kTaskRender, true);
    else if (b.task == kTaskAnimation) {
        EnableTaskControls(kTaskAnimation, true);
        if (progress_ != nullptr)
            progress_->Close();
        progress_.reset();
    }
    b.task = kTaskIdle;
    return 0;
}

// Returns 1 once the viewer is idle and 0 when the user keeps the animation. A plain render is
// stopped without asking, since it can simply be started again.
int TsnFrame::StopQuery() {
    if (block_->task == kTaskAnimation &&
        MessageBox(platform::HandleOf(this), "Stop current task?", "3D View",
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    StopTask();
    return 1;
}

// Each tick does one portion of work; RenderRows returns 1 when the picture is complete, which
// ends a render task. Exceptions are caught here because Qt does not support throwing through its
// event loop.
void TsnFrame::TaskTimerStep() {
    try {
        Viewer3DBlock& b = *block_;
        if (b.task == kTaskRender) {
            if (b.displaysMissing || RenderRows(b.viewer) == 1)
                StopTask();
        } else if (b.task == kTaskAnimation) {
            animationTimerStep();
        }
    } catch (...) {
        StopTask();
    }
}

// A render affects only the rectilinear dialog, while an animation also locks the key-frame panel
// and the render options.
void TsnFrame::EnableTaskControls(int kind, bool enable) {
    if (kind == kTaskAnimation) {
        if (keyFramePanel_ != nullptr)
            keyFramePanel_->enableAnimationControls(enable);
        if (optionsDialog_ != nullptr)
            optionsDialog_->enableAnimationControls(enable);
    }
    if (rectilinearDialog_ != nullptr)
        rectilinearDialog_->enableTaskControls(enable);
}

// Handles one drag from press to release. The press stops rendering and hides the bitmap, so only
// the box on black follows the mouse, and the release starts a new render. During an animation the
// press is ignored, so dragging_ stays false and the moves that follow do nothing.
void TsnFrame::MouseRotate3D(UINT message, const QPoint& p, bool moveAlongZ) {
    Viewer3DBlock& b = *block_;
    Viewer3D& v = b.viewer;
    if (message == WM_LBUTTONDOWN) {
        if (b.task == kTaskAnimation)
            return;
        StopTask();
        dragging_ = true;
        v.shownBitmap = 0;
        lastCursor_ = p;
        return;
    }
    if (!dragging_)
        return;
    if (message == WM_LBUTTONUP) {
        dragging_ = false;
        StartTask(kTaskRender);
        return;
    }
    if (moveAlongZ) {
        v.settings.translationZ += float(p.y() - lastCursor_.y()) * kRadiansPerPixel;
    } else {
        // Horizontal movement turns about y and vertical movement about x. Moving 50 pixels to the
        // right adds 0.5 radian to rotationY.
        v.settings.rotationY =
            WrapRadians(v.settings.rotationY + float(p.x() - lastCursor_.x()) * kRadiansPerPixel);
        v.settings.rotationX =
            WrapRadians(v.settings.rotationX + float(p.y() - lastCursor_.y()) * kRadiansPerPixel);
    }
    // Each move is measured from the one before; without this the whole distance would be added
    // again at every event.
    lastCursor_ = p;
    computeCamera();
    if (view_ != nullptr)
        view_->repaint();
}

void TsnFrame::ToggleKeyFramePanel() {
    if (keyFramePanel_ == nullptr)
        return;
    const bool show = !keyFramePanel_->isVisible();
    keyFramePanel_->setVisible(show);
    // Sets the button from the panel's real state, since the panel is also closed from code.
    // setChecked does not emit triggered, so this does not toggle the panel again.
    animateAction_->setChecked(show);
    LayoutView3D();
}

void TsnFrame::ShowRenderOptions() {
    if (optionsDialog_ != nullptr)
        optionsDialog_->showOptions();
}

void TsnFrame::ShowRectilinear() {
    if (rectilinearDialog_ != nullptr)
        rectilinearDialog_->showSection();
}

void TsnFrame::showTimePlane(int index) {
    Viewer3D& v = block_->viewer;
    const DimensionTable& table = v.context.table;
    if (table.count < 2 || index < 0)
        return;
    v.context.position.Position[table.rows[std::size_t(table.seqRow)].dimension] =
        std::uint32_t(index);
    LockVolumeSlices(v.vs, v.context.position, table.rows[std::size_t(table.depthRow)].dimension);
    // The plane chosen here is not to be replaced by the host's position.
    v.vs.loaded = false;
    StartTask(kTaskRender);
    // StartTask only starts the timer, so the flag is back before the first rows are rendered. It
    // was cleared because StartTask asks the host for its position only when a volume counts as
    // loaded.
    v.vs.loaded = true;
}

// Appends the present pose as a key frame. Panel rows and the keyFrames vector share their
// indices, so both must change together.
void TsnFrame::AddKeyFrame() {
    Viewer3DBlock& b = *block_;
    if (keyFramePanel_ == nullptr)
        return;
    const std::size_t n = b.keyFrames.size();
    KeyFrame key;
    key.zoom = keyFramePanel_->zoom();
    key.rotationX = b.viewer.settings.rotationX;
    key.rotationY = b.viewer.settings.rotationY;
    key.translationZ = b.viewer.settings.translationZ;
    key.timeIndex = float(keyFramePanel_->timeIndex());
    // The length counts the frames leading to this key from the one before, so the first key keeps
    // its default.
    if (n > 0)
        key.frames = ParseLengthText(keyFramePanel_->lengthText().toStdString());
    b.keyFrames.push_back(key);
    keyFramePanel_->insertRow(int(n), QString::fromStdString(KeyFrameRowText(key)));
}

void TsnFrame::DeleteAllKeyFrames() {
    block_->keyFrames.clear();
    if (keyFramePanel_ != nullptr)
        keyFramePanel_->clearRows();
}

void TsnFrame::DeleteSelectedKeyFrames() {
    if (keyFramePanel_ == nullptr)
        return;
    std::vector<int> rows = keyFramePanel_->selectedRows();
    // Goes from the last row to the first so that an erase does not shift rows still to be
    // removed: for rows 1 and 3, row 3 goes first and row 1 keeps its index. This relies on
    // selectedRows being in ascending order.
    for (auto i = rows.rbegin(); i != rows.rend(); ++i)
        if (std::size_t(*i) < block_->keyFrames.size()) {
            block_->keyFrames.erase(block_->keyFrames.begin() + *i);
            keyFramePanel_->removeRow(*i);
        }
}

void TsnFrame::showResult() {
    if (block_->result.image != 0 && block_->host != 0)
        SendMessage(block_->host, VRN_SHOW_RESULT, 0, LPARAM(block_->result.image));
}

void TsnFrame::snapshot() {
    Viewer3DBlock& b = *block_;
    if (SnapshotRefused(b.viewer)) {
        MessageBox(platform::HandleOf(this), kSnapshotRefusedText, "3D Viewer",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A snapshot is a result with a single plane; the frame is copied only if that result could be
    // made.
    if (SnapView(b.viewer, 1, b.result) == kSnapMade)
        CopyFrameToResult(b.viewer, b.result);
}

// Returns 0 when the animation is ready to run and 1 when it is refused, has no plane count, or
// lacks a result or first pose. The result gets one plane per frame, and the first pose is applied
// before the timer renders anything.
int TsnFrame::startAnimation() {
    Viewer3DBlock& b = *block_;
    if (SnapshotRefused(b.viewer)) {
        MessageBox(platform::HandleOf(this), kSnapshotRefusedText, "3D Viewer",
                   MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    const auto planes = AnimationPlaneCount(b.keyFrames);
    if (!planes || SnapView(b.viewer, *planes, b.result) != kSnapMade)
        return 1;
    ResetAnimation();
    if (!applyAnimationStep())
        return 1;
    SetActiveFrame(platform::HandleOf(this));
    progress_ = std::make_unique<ProgressPanel>();
    progress_->ShowAbort(true);
    // The range counts from zero, so 10 planes give 0 to 9.
    progress_->SetRange(0, *planes - 1);
    reportAnimation();
    b.viewer.currentRow = 0;
    b.viewer.shownBitmap = 1;
    EnableTaskControls(kTaskAnimation, false);
    return 0;
}

void TsnFrame::ResetAnimation() {
    block_->animation = AnimationCursor{};
}

// Moves the viewer to the next pose on the key-frame path and returns false when there is none,
// which ends the animation. Slices are locked again only when the time plane changed, so frames
// that only turn the volume skip that work.
bool TsnFrame::applyAnimationStep() {
    Viewer3DBlock& b = *block_;
    Viewer3D& v = b.viewer;
    const DimensionTable& table = v.context.table;
    const bool sequence = table.count >= 2;
    const std::int32_t planes = sequence ? table.rows[std::size_t(table.seqRow)].size : 0;
    const auto pose = AnimationStep(b.keyFrames, b.animation, planes);
    if (!pose)
        return false;
    if (sequence && pose->timeChanged) {
        v.context.position.Position[table.rows[std::size_t(table.seqRow)].dimension] =
            std::uint32_t(pose->timePlane);
        LockVolumeSlices(v.vs, v.context.position,
                         table.rows[std::size_t(table.depthRow)].dimension);
    }
    v.settings.rotationX = pose->rotationX;
    v.settings.rotationY = pose->rotationY;
    v.settings.translationZ = pose->translationZ;
    computeCamera();
    return true;
}

void TsnFrame::reportAnimation() {
    if (progress_ == nullptr)
        return;
    progress_->SetPosition(block_->result.framesDone);
    char text[64];
    // framesDone counts from zero, so the text for the first of 10 frames is "reading 1 of 10".
    std::snprintf(text, sizeof text, "reading %d of %d", block_->result.framesDone + 1,
                  block_->result.planes);
    progress_->SetText(text);
}

// Renders a portion per tick until the frame is complete, then stores it and moves on. The copy
// has to come before applyAnimationStep, which changes the camera for the next frame.
void TsnFrame::animationTimerStep() {
    Viewer3DBlock& b = *block_;
    if (RenderRows(b.viewer) != 1)
        return;
    CopyFrameToResult(b.viewer, b.result);
    reportAnimation();
    if (!applyAnimationStep()) {
        StopTask();
        return;
    }
    // Sends the next tick back to the top row for the new pose.
    b.viewer.currentRow = 0;
}

} // namespace volrender
