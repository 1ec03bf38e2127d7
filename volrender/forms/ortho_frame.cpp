/*
 * Drives the orthogonal viewer's windows: host messages, timer ticks and tool strip clicks reach
 * the frame, and the scrolling view turns pointer drags into new slice positions. A load reads the
 * volume, docks the display dialog, sets up geometry and scroll bars, and starts a timer whose
 * tick renders the first views; drags then go through UpdateViews. The viewer holds a callback
 * that processes pending events, so messages can arrive in the middle of a loop. A load or close
 * that finds updating or animationRunning set is therefore only noted, and finishDeferred runs it
 * once both flags are clear.
 */
#include "ortho_frame.h"

#include <cstdio>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "host/host_protocol.h"
#include "options_dialog.h"
#include "ortho_paint.h"
#include "platform/dialog_items.h"
#include "platform/events.h"
#include "platform/msgbox.h"
#include "platform/window_classes.h"
#include "progress_panel.h"
#include "record_dialog.h"
#include "section_dialog.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

constexpr int kOptionsId = 1027;
constexpr int kRectilinearId = 1028;
constexpr int kAnimationId = 1029;
constexpr int kShowAnimId = 1051;
constexpr int kXzId = 1062;
constexpr int kZyId = 1063;
constexpr int kSnapId = 1066;
constexpr int kReadoutId = 1064;
constexpr int kToolStripHeight = 30;

// Finds the control through the platform's window handles, registering the dialog first so that it
// has one. The result is null when no widget comes back, so callers test it.
QWidget* Control(QWidget* dialog, int id) {
    return qobject_cast<QWidget*>(
        platform::ObjectOf(GetDlgItem(platform::RegisterWindow(dialog), id)));
}

// The cast has to be dynamic_cast because OrtFrame declares no Q_OBJECT. A view whose direct
// parent is not an OrtFrame gets null, and the drag methods then do nothing.
OrtFrame* FrameOf(QWidget* view) {
    return dynamic_cast<OrtFrame*>(view->parentWidget());
}

} // namespace

OrtView::OrtView(QWidget* parent, OrthoViewer* viewer) : QAbstractScrollArea(parent), v_(viewer) {
    // A click on an unfocused view only focuses it, so focus is given by
    // hand rather than by the click.
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer erases the viewport before a paint, so PaintOrthoView has to cover the whole
    // width and height it is given, or old pixels stay on screen.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
}

void OrtView::UpdateOrthoScrollBars() {
    const ScrollExtents e = ComputeScrollExtents(v_->geo);
    const QSize client = viewport()->size();
    // The range is the part of the extent that does not fit: 900 pixels in a client of 600 give 0
    // to 300, and a client larger than the extent gives 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, e.width - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, e.height - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    // Called by hand because setRange reports a scroll only when it has to change the bar's value;
    // a new margin with an unchanged value would otherwise leave the origin stale.
    ScrollOrthoView();
}

// Derives the origin from the bars' absolute values: with a margin of 8 and the bar at 50 it lies
// at -42. Nothing is added up from scroll deltas, so the origin cannot drift.
void OrtView::ScrollOrthoView() {
    v_->geo.orgX = v_->geo.margin - horizontalScrollBar()->value();
    v_->geo.orgY = v_->geo.margin - verticalScrollBar()->value();
    viewport()->update();
}

void OrtView::scrollContentsBy(int, int) {
    ScrollOrthoView();
}

void OrtView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    PaintOrthoView(painter, *v_, viewport()->width(), viewport()->height());
}

void OrtView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateOrthoScrollBars();
}

void OrtView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Half the angle delta, in pixels and with its sign turned: a usual notch of 120 away from the
    // user moves the view up by 60. setValue clamps the sum to the bar's range.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + ((-delta) >> 1));
    event->accept();
}

void OrtView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    focused_ = true;
    viewport()->setCursor(Qt::CrossCursor);
}

void OrtView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    focused_ = false;
    viewport()->setCursor(Qt::ArrowCursor);
}

void OrtView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (!focused_) {
        setFocus(Qt::MouseFocusReason);
        // Set here as well because Qt delivers the focus event only once the window is active; the
        // next press must already count as one on a focused view.
        focused_ = true;
        return;
    }
    BeginPaneDrag(event->position().toPoint());
}

void OrtView::mouseMoveEvent(QMouseEvent* event) {
    if (focused_)
        TrackPaneDrag(event->position().toPoint());
}

void OrtView::mouseReleaseEvent(QMouseEvent*) {
    if (focused_)
        EndPaneDrag();
}

// Brings the viewer to the host's position before the drag starts, then hit-tests the press and
// treats it as the first move. It refuses to start during an update, since presses can arrive
// through the event pump.
void OrtView::BeginPaneDrag(QPoint at) {
    OrthoViewer& v = *v_;
    OrtFrame* frame = FrameOf(this);
    if (v.updating || frame == nullptr)
        return;
    if (frame->SyncPositionOrtho()) {
        // The host has moved along a dimension that the volume does not span, so the locked slices
        // belong to the old position and are locked again. In a projection mode the buffers made
        // from them go too.
        LockVolumeSlices(v.vs, v.context.position, v.depthDimension);
        if (v.displayMode != kSingleSlice)
            FreeProjectionBuffers(v);
    }
    EndPaneDrag();
    // Pane 0 means that the press hit no pane; dragPane_ is then still 0 from EndPaneDrag and
    // later moves are ignored.
    const int pane = HitTestPane(v.geo, at.x(), at.y());
    if (pane == 0)
        return;
    // Set before the call below, because TrackPaneDrag returns at once while dragPane_ is 0.
    dragPane_ = pane;
    TrackPaneDrag(at);
    if (v.displayMode != kSingleSlice)
        RenderProjectionViews(v);
}

// Works from the pointer's position, not from a movement, so a move dropped during an update costs
// nothing: the next one leads to the right place. The panel is asked for only while the views are
// not yet complete.
void OrtView::TrackPaneDrag(QPoint at) {
    OrthoViewer& v = *v_;
    OrtFrame* frame = FrameOf(this);
    if (v.updating || dragPane_ == 0 || frame == nullptr)
        return;
    const OrthoPoint p = DragTarget(v.geo, dragPane_, at.x(), at.y(), v.cursor);
    frame->UpdateViews(p.x, p.y, p.z, !v.viewsComplete);
}

void OrtView::EndPaneDrag() {
    dragPane_ = 0;
}

// The caller owns the menu although it also has the view as parent; deleting a QMenu takes it off
// its parent's list, so it is not deleted twice.
std::unique_ptr<QMenu> OrtView::RecordMenu() {
    if (v_->displayMode != kSingleSlice)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    const std::pair<int, const char*> items[] = {{kRecordCommand, "Record"},
                                                 {kSaveListCommand, "Save List"},
                                                 {kViewListCommand, "View List"},
                                                 {kClearListCommand, "Clear List"}};
    for (const auto& [id, text] : items) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        // The choice travels as WM_COMMAND to the frame's handle and ends in OrtFrame::command,
        // which hands these four ids to RecordCommand.
        QObject::connect(action, &QAction::triggered, this,
                         [this, id] { SendMessage(v_->frame, WM_COMMAND, WPARAM(id), 0); });
    }
    return menu;
}

void OrtView::contextMenuEvent(QContextMenuEvent* event) {
    if (std::unique_ptr<QMenu> menu = RecordMenu())
        menu->exec(event->globalPos());
}

OrtFrame::OrtFrame(QWidget* parent) : QWidget(parent), v_(std::make_unique<OrthoViewer>()) {
    resize(0, 0);
    OrthoViewer& v = *v_;
    v.frame = platform::RegisterWindow(this);
    const HWND view = platform::CreateWindowOfClass(VOLRENDER_ORT_VIEW_CLASS, v.frame, v_.get());
    view_ = dynamic_cast<OrtView*>(platform::ObjectOf(view));
    // Leaves the tool strip, dialogs, callbacks and timer connections unmade, which is why the
    // other methods test these pointers for null before using them.
    if (view_ == nullptr)
        return;

    toolStrip_ = new QWidget(this);
    toolStrip_->setProperty("controlId", 110);
    // Left edge of the next button. Steps of 78 put the five push buttons at 2, 80, 158, 236 and
    // 314; the check boxes follow at 392 and 440.
    int x = 2;
    const auto button = [&](int id, const char* text, bool check) {
        QAbstractButton* b = check ? static_cast<QAbstractButton*>(new QCheckBox(text, toolStrip_))
                                   : new QPushButton(text, toolStrip_);
        b->setProperty("controlId", id);
        b->setGeometry(x, 3, check ? 44 : 74, 24);
        x += check ? 48 : 78;
        if (check)
            b->setChecked(true);
        QObject::connect(b, &QAbstractButton::clicked, this, [this, id] { command(id); });
    };
    button(kOptionsId, "Options", false);
    button(kRectilinearId, "Rectilinear", false);
    button(kAnimationId, "Animation", false);
    button(kShowAnimId, "Show Anim", false);
    button(kSnapId, "Snap", false);
    button(kXzId, "XZ", true);
    button(kZyId, "ZY", true);
    toolStrip_->show();
    readoutPanel_ = new QWidget(this);
    readoutPanel_->setProperty("controlId", 112);
    readout_ = new QLabel("(0,0,0)", readoutPanel_);
    readout_->setProperty("controlId", kReadoutId);
    readout_->setGeometry(0, 0, 180, 40);
    readoutPanel_->show();

    stored_ = ReadOrthoSettings();
    records_ = new RecordListDialog(this);
    // Takes records_, so the record list has to be made first.
    options_ = new OrthoOptionsDialog(this, records_);
    section_ = new SectionDialog(this);

    v.pump = [] { platform::ProcessPendingEvents(); };
    v.readout = [this](const std::string& text) {
        readout_->setText(QString::fromStdString(text));
    };
    // Uses repaint, which paints at once; update would wait for the event loop, which a running
    // loop holds up.
    v.repaint = [this] { view_->viewport()->repaint(); };
    v.rescroll = [this] { view_->UpdateOrthoScrollBars(); };
    v.openPanel = [] { return std::shared_ptr<ProgressReport>(std::make_shared<ProgressPanel>()); };

    projectionsTimer_.setSingleShot(true);
    // Ticks go out as WM_TIMER messages so that they pass through WindowMessage and its catch,
    // like any message from the host.
    QObject::connect(&projectionsTimer_, &QTimer::timeout, this,
                     [this] { SendMessage(v_->frame, WM_TIMER, kTimerOrthoProjections, 0); });
    QObject::connect(&repaintTimer_, &QTimer::timeout, this,
                     [this] { SendMessage(v_->frame, WM_TIMER, kTimerOrthoRepaint, 0); });
}

OrtFrame::~OrtFrame() {
    projectionsTimer_.stop();
    repaintTimer_.stop();
    FreeVolume(v_->vs);
}

// Any id other than kTimerOrthoProjections is answered for the repaint timer.
bool OrtFrame::timerActive(int id) const {
    return id == kTimerOrthoProjections ? projectionsTimer_.isActive() : repaintTimer_.isActive();
}

// The event stays unused because LoadOrthoView calls this with null to place a newly docked
// display dialog; do not read it here.
void OrtFrame::resizeEvent(QResizeEvent*) {
    const int c = width(), b = height();
    const int t = toolStrip_ != nullptr ? kToolStripHeight : 0;
    if (toolStrip_ != nullptr)
        toolStrip_->setGeometry(0, 0, c, t);
    if (view_ != nullptr)
        view_->setGeometry(0, t, c, std::max(0, b - t - kDisplayBand));
    if (displayDialog_ != nullptr)
        displayDialog_->setGeometry(0, b - kDisplayBand, c, b);
    if (readoutPanel_ != nullptr) {
        readoutPanel_->setGeometry(180, b - 41, 180, 40);
        // The panel lies over the display dialog, which is docked later and could otherwise cover
        // it.
        readoutPanel_->raise();
    }
}

// Answers 0 to everything except a load that succeeded, which gives 1. A load that is put off also
// answers 0, so the sender cannot tell it from a failed one. Exceptions end here and do not reach
// the sender.
LRESULT OrtFrame::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        OrthoViewer& v = *v_;
        switch (message) {
        case VRM_SET_HOST:
            v.host = HWND(lParam);
            SetSharedPosition(reinterpret_cast<SharedPosition*>(wParam));
            return 0;
        case VRM_LOAD_ORTHO:
            // A load while a loop reads the volume waits until it has ended.
            if (v.updating || v.animationRunning) {
                // Asks the running loop to stop. Just one handle is kept, so a second load that
                // arrives in the meantime replaces the first.
                v.abortRequest = true;
                loadPending_ = MM_IMAGE_HANDLE(lParam);
                return 0;
            }
            return load(MM_IMAGE_HANDLE(lParam));
        case VRM_HIDE_ORTHO:
            for (QWidget* dialog :
                 {static_cast<QWidget*>(options_), static_cast<QWidget*>(section_),
                  static_cast<QWidget*>(records_)})
                if (dialog != nullptr)
                    dialog->hide();
            CloseOrthoView();
            return 0;
        case VRM_RENDER:
            render();
            return 0;
        case VRM_ABORT:
            NoteAbort();
            return 0;
        case WM_COMMAND:
            command(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kTimerOrthoProjections)
                firstViews();
            else if (wParam == kTimerOrthoRepaint && view_ != nullptr)
                view_->viewport()->update();
            return 0;
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

// Builds the dimension table before LoadOrthoView, which picks the depth dimension from it. The
// progress scope lasts until the return and so spans the whole read.
LRESULT OrtFrame::load(MM_IMAGE_HANDLE image) {
    OrthoViewer& v = *v_;
    SetActiveFrame(v.frame);
    SharedProgressScope panel("Preparing View Data");
    BuildDimensionTable(v.context.table, image);
    // Animation needs a second extra dimension; a later image with one
    // enables the buttons again.
    if (toolStrip_ != nullptr)
        for (int id : {kAnimationId, kShowAnimId})
            if (QWidget* b = Control(toolStrip_, id))
                b->setEnabled(v.context.table.count >= 2);
    return LoadOrthoView(image, -1);
}

// Runs before each load and on closing, so the settings are written at both points. The timers
// stop first, before the volume they would draw from is freed.
void OrtFrame::ReleaseOrthoVolume() {
    FreeOrthoBitmap();
    FreeVolume(v_->vs);
    // Not before the first load, which takes the stored values.
    if (v_->geo.xyStep != 0)
        WriteOrthoSettings(v_->displayMode, v_->geo.xyZoom, v_->geo.zZoom);
}

// Stops both timers along with dropping the bitmap, so a caller that wants the first views must
// start projectionsTimer_ after this call, as LoadOrthoView does.
void OrtFrame::FreeOrthoBitmap() {
    v_->bitmap = Dib24{};
    projectionsTimer_.stop();
    repaintTimer_.stop();
}

int OrtFrame::LoadOrthoView(MM_IMAGE_HANDLE image, int depthDimension) {
    OrthoViewer& v = *v_;
    ReleaseOrthoVolume();
    // Comes before LoadVolume because that reads through v.context, whose position is set here.
    TakeHostPosition();
    const DimensionTable& table = v.context.table;
    // With -1 the dimension comes from the table's depth row: if that row names dimension 2,
    // depthDimension becomes 2. An empty table leaves it at -1, and any other argument is taken as
    // it is.
    v.depthDimension = depthDimension == -1 && table.count >= 1
                           ? table.rows[std::size_t(table.depthRow)].dimension
                           : depthDimension;
    const int loaded = LoadVolume(v.vs, v.context, image, depthDimension);
    if (loaded != kLoaded) {
        FreeVolume(v.vs);
        if (loaded == kLockFailed)
            platform::ShowMessageBox(
                {"Unable to lock image data. Not enough memory or maximum number of Image "
                 "Handles exceeded. Cannot display image.",
                 "Orthogonal Viewer", MB_ICONEXCLAMATION | MB_TASKMODAL, v.frame});
        return 0;
    }
    // Closing the view or putting off a load leaves this set, and while it is set command starts
    // no animation. Only a volume that has loaded clears it.
    v.abortRequest = false;
    DMM_ShowDialog(v.vs.display, 1);
    DMM_SetParentWnd(v.vs.display, v.frame);
    // Held in a QPointer, so it turns null by itself if the dialog is destroyed elsewhere, and
    // resizeEvent then skips it.
    displayDialog_ = qobject_cast<QWidget*>(platform::ObjectOf(DMM_GetDialogHwnd(v.vs.display)));
    FreeOrthoBitmap();
    // A step of 0 marks a viewer that no load has prepared yet. It has to be read before
    // PrepareOrthoVolume works on the viewer.
    const bool first = v.geo.xyStep == 0;
    if (PrepareOrthoVolume(v) == 0 && view_ != nullptr) {
        if (first)
            applyStoredSettings();
        // section_ has no test of its own: the constructor makes it only after the view exists, so
        // the check on view_ covers it.
        section_->ShowTrackbars();
        UpdatePaneGeometry(v.geo, v.section);
        view_->UpdateOrthoScrollBars();
        // The first views are rendered by the tick 200 ms later, so this call returns to the host
        // before that work begins.
        projectionsTimer_.start(200);
    }
    resizeEvent(nullptr);
    update();
    return 1;
}

void OrtFrame::applyStoredSettings() {
    OrthoViewer& v = *v_;
    // The file's values are not taken on faith: a zoom that ZoomItem does not know becomes 1.0,
    // and a mode outside the range from kSingleSlice to kMinimumProjection becomes kSingleSlice.
    const auto zoom = [](float z) { return ZoomItem(z) >= 0 ? z : 1.0f; };
    v.displayMode = stored_.mode >= kSingleSlice && stored_.mode <= kMinimumProjection
                        ? stored_.mode
                        : kSingleSlice;
    ApplyZoomGeometry(v.geo, zoom(stored_.xyZoom), zoom(stored_.zZoom));
    v.lastXyZoom = v.geo.xyZoom;
    v.lastZZoom = v.geo.zZoom;
    if (v.displayMode != kSingleSlice && v.host != 0)
        SendMessage(v.host, VRN_DISPLAY_MODE, 0, LPARAM(v.displayMode));
}

void OrtFrame::CloseOrthoView() {
    OrthoViewer& v = *v_;
    v.abortRequest = true;
    // A loop reading the volume ends first and then closes.
    if (v.updating || v.animationRunning) {
        // Nothing may be freed while a loop still reads it. The abort request above ends the loop,
        // and finishDeferred then calls this method again.
        closePending_ = true;
        return;
    }
    ReleaseOrthoVolume();
    displayDialog_ = nullptr;
    FreeProjectionBuffers(v);
    v.projectionScratch = ProjectionScratch{};
    FreeSnapBuffers(v);
    if (view_ != nullptr)
        view_->viewport()->update();
}

// Does nothing while either flag is set, so a nested call from a drag during an animation leaves
// the work to the outer loop. With both requests pending the close runs first, and the new image
// ends up open.
void OrtFrame::finishDeferred() {
    OrthoViewer& v = *v_;
    if (v.updating || v.animationRunning)
        return;
    if (closePending_) {
        closePending_ = false;
        CloseOrthoView();
    }
    if (loadPending_ != 0) {
        // The handle is cleared before the load starts, so a nested finishDeferred cannot load the
        // same image twice.
        const MM_IMAGE_HANDLE image = std::exchange(loadPending_, 0);
        load(image);
    }
}

// The timer's ticks repaint the view every 200 ms during a long update. A deferred close or load
// runs before the return, so the caller may find the volume released or replaced.
void OrtFrame::UpdateViews(int x, int y, int z, bool withPanel) {
    if (withPanel) {
        SharedProgressScope panel;
        repaintTimer_.start(200);
        UpdateSliceViews(*v_, x, y, z);
        repaintTimer_.stop();
    } else {
        UpdateSliceViews(*v_, x, y, z);
    }
    finishDeferred();
}

void OrtFrame::firstViews() {
    projectionsTimer_.stop();
    SharedProgressScope panel;
    repaintTimer_.start(4000);
    UpdateSliceViews(*v_, 0, 0, 0);
    if (v_->displayMode != kSingleSlice)
        RenderProjectionViews(*v_);
    repaintTimer_.stop();
    finishDeferred();
}

void OrtFrame::render() {
    OrthoViewer& v = *v_;
    if (v.displayMode != kSingleSlice)
        RenderProjectionViews(v);
    else
        UpdateViews(v.cursor.x, v.cursor.y, v.cursor.z, false);
}

void OrtFrame::TakeHostPosition() {
    OrthoViewer& v = *v_;
    // SendMessage returns only after the host has handled the notice, so the host can bring the
    // shared record up to date before it is read below. Without a host the record is read as it
    // stands.
    if (v.host != 0)
        SendMessage(v.host, VRN_SYNC_POSITION_ORTHO, 0, 0);
    ReadSharedPosition(GetSharedPosition(), v.context.position);
}

bool OrtFrame::SyncPositionOrtho() {
    OrthoViewer& v = *v_;
    if (v.context.table.count < 2)
        return false;
    if (v.host != 0)
        SendMessage(v.host, VRN_SYNC_POSITION_ORTHO, 0, 0);
    const SharedPosition* shared = GetSharedPosition();
    // A record that belongs to another image says nothing about this volume and is ignored.
    if (shared == nullptr || shared->image != v.vs.image)
        return false;
    bool changed = false;
    // Compared before ReadSharedPosition overwrites the held position. A shared index of 4 against
    // a held 3 counts as a change, but not along the depth or channel dimension, which the volume
    // itself covers.
    for (int d = 0; d < 10; ++d)
        if (d != v.depthDimension && d != v.vs.channelDim &&
            std::uint32_t(shared->index[d]) != v.context.position.Position[d])
            changed = true;
    ReadSharedPosition(shared, v.context.position);
    for (int d = 0; d < 10; ++d)
        if (v.context.position.Position[d] != std::uint32_t(shared->index[d]))
            return false; // the record was out of range: the position is zeroed
    return changed;
}

void OrtFrame::PublishPositionOrtho() {
    OrthoViewer& v = *v_;
    SharedPosition* shared = GetSharedPosition();
    if (shared == nullptr)
        return;
    // The record is filled before the notice goes out, because the host may read it while handling
    // the message.
    for (int d = 0; d < 10; ++d)
        shared->index[d] = std::int32_t(v.context.position.Position[d]);
    if (v.host != 0)
        SendMessage(v.host, VRN_POSITION_CHANGED, 0, 0);
}

void OrtFrame::command(int id) {
    OrthoViewer& v = *v_;
    switch (id) {
    case kAnimationId:
        if (!v.abortRequest)
            Animate();
        return;
    case kShowAnimId:
        if (v.result != 0 && v.host != 0)
            SendMessage(v.host, VRN_SHOW_ANIMATION, 0, LPARAM(v.result));
        return;
    case kXzId:
    case kZyId:
        // The click flips the flag without reading the check box, which starts checked; the two
        // agree only while each flip comes from a click.
        if (id == kXzId)
            v.geo.xzPane = !v.geo.xzPane;
        else
            v.geo.zyPane = !v.geo.zyPane;
        if (view_ != nullptr) {
            view_->viewport()->update();
            // The panes shown are part of the geometry that the scroll extents are computed from,
            // so the ranges are worked out again.
            view_->UpdateOrthoScrollBars();
        }
        return;
    case kSnapId:
        Snap();
        return;
    case kOptionsId:
        if (options_ != nullptr)
            options_->ShowOrthoOptions();
        return;
    case kRectilinearId:
        if (section_ != nullptr)
            section_->ShowSection();
        return;
    case kRecordCommand:
    case kSaveListCommand:
    case kViewListCommand:
    case kClearListCommand:
        if (records_ != nullptr)
            RecordCommand(*this, *records_, id);
        return;
    default:
        return;
    }
}

void OrtFrame::Snap() {
    OrthoViewer& v = *v_;
    if (v.vs.image == 0)
        return;
    SnapOrthoView(v, 1, "_snap");
    for (auto pane : {kPaneXY, kPaneZY, kPaneXZ})
        SampleSnapViews(v, pane);
    WriteResultFrame(v, 0);
    // "Show Anim" sends v.result to the host whenever it is not zero; clearing it leaves nothing
    // to send after a snapshot.
    v.result = 0;
}

// Steps through the sequence dimension, locks the slices of each position, renders them in the
// current display mode and writes one result frame per step. The test for an empty table also
// protects the row lookup below.
void OrtFrame::Animate() {
    OrthoViewer& v = *v_;
    const DimensionTable& table = v.context.table;
    if (v.vs.image == 0 || table.count == 0)
        return;
    const DimensionEntry& seq = table.rows[std::size_t(table.seqRow)];
    const int n = seq.size;
    // Set before any event can be processed, so that a load or close arriving from here on is put
    // off.
    v.animationRunning = true;
    SetActiveFrame(v.frame);
    {
        ProgressPanel panel;
        panel.ShowAbort(false);
        panel.SetRange(0, n);
        panel.SetText("Animation Progress");
        panel.SetPosition(0);
        SnapOrthoView(v, n, "_animation");
        v.animating = true;
        TakeHostPosition();
        for (int i = 0; i < n && !v.abortRequest; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, "reading %d of %d", i + 1, n);
            panel.SetText(text);
            panel.SetPosition(i);
            // Only the sequence index changes from frame to frame; the others stay as the host
            // gave them. With n at 5, i runs from 0 to 4 while the panel counts 1 to 5.
            v.context.position.Position[seq.dimension] = std::uint32_t(i);
            LockVolumeSlices(v.vs, v.context.position, v.depthDimension);
            if (v.displayMode != kSingleSlice) {
                FreeProjectionBuffers(v);
                RenderProjectionViews(v);
            } else {
                FreeSnapBuffers(v);
                // "Best Z Slice" picks the sharpest plane of each frame.
                const bool bestZ =
                    v.bestZSlice && v.vs.depthDim >= 2 && v.depthDimension == v.vs.depthDim;
                UpdateSliceViews(v, v.cursor.x, v.cursor.y,
                                 bestZ ? BestZSlice(v.vs.image, v.context.position) : v.cursor.z);
                for (auto pane : {kPaneXY, kPaneZY, kPaneXZ})
                    SampleSnapViews(v, pane);
            }
            WriteResultFrame(v, i);
        }
        if (!v.abortRequest) {
            // The loop leaves the last frame's index in the position, 4 for five frames, so the
            // host's own position is fetched again. After an abort this is skipped; a load that is
            // waiting fetches it itself.
            TakeHostPosition();
            panel.SetPosition(n);
        }
        v.animating = false;
        // Must be cleared before finishDeferred, which returns at once while it is set and would
        // leave a waiting close or load undone.
        v.animationRunning = false;
        finishDeferred();
    }
}

} // namespace volrender
