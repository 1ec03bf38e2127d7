#include "viewer_windows.h"

#include <cstring>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "host_protocol.h"
#include "platform/window_classes.h"
#include "rowbands/row_bands.h"
#include "volrender/volrender.h"

namespace volrender {
namespace {

// Builds the view of a frame through its window class, sharing the block.
QWidget* MakeView(QWidget* frame, const char* viewClass, void* block) {
    const HWND view =
        platform::CreateWindowOfClass(viewClass, platform::RegisterWindow(frame), block);
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(view));
    if (widget != nullptr) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
    }
    return widget;
}

// Sends the host its synchronisation notice, then copies the shared
// position into the viewer's own.
void SyncPosition(HWND host, UINT notice, MM_VECTOR& position) {
    SharedPosition* shared = GetSharedPosition();
    if (shared == nullptr)
        return;
    if (host != 0)
        SendMessage(host, notice, 0, 0);
    ReadSharedPosition(shared, position);
}

} // namespace

TsnView::TsnView(QWidget* parent, Viewer3DBlock* block) : QWidget(parent), block_(block) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TsnView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const Viewer3D& v = block_->viewer;
    painter.fillRect(event->rect(), Qt::black);
    if (v.shownBitmap == 1 && !v.renderBitmap.bits.empty()) {
        const QImage image(v.renderBitmap.bits.data(), v.renderBitmap.width, v.renderBitmap.height,
                           v.renderBitmap.stride, QImage::Format_BGR888);
        painter.drawImage(0, 0, image);
    }
}

TsnFrame::TsnFrame(QWidget* parent) : QWidget(parent), block_(std::make_unique<Viewer3DBlock>()) {
    resize(0, 0);
    Viewer3D& v = block_->viewer;
    v.settings.perspective = ReadPerspective();
    v.renderThreads = rowbands::AllBandThreads();
    view_ = MakeView(this, VOLRENDER_TSN_VIEW_CLASS, block_.get());
    if (view_ != nullptr)
        v.invalidate = [view = view_](const RECT& r) {
            view->update(r.left, r.top, r.right - r.left, r.bottom - r.top);
        };
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { renderStep(); });
}

TsnFrame::~TsnFrame() {
    timer_.stop();
    close();
}

LRESULT TsnFrame::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
        case VRM_SET_HOST:
            block_->host = HWND(lParam);
            SetSharedPosition(reinterpret_cast<SharedPosition*>(wParam));
            return 1;
        case VRM_LOAD_3D:
            return load(MM_IMAGE_HANDLE(lParam));
        case VRM_CLOSE_3D:
            close();
            return 0;
        case VRM_RENDER:
            if (!timer_.isActive())
                rebuildDisplays();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == VRM_LUT_NOTIFY_CHANGED)
                rebuildDisplays();
            return 0;
        case VRM_HIDE_3D:
            return 1;
        case VRM_STOP_3D:
        case VRM_ABORT:
            timer_.stop();
            return 0;
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

LRESULT TsnFrame::load(MM_IMAGE_HANDLE image) {
    close();
    Viewer3D& v = block_->viewer;
    BuildDimensionTable(v.context.table, image);
    SyncPosition(block_->host, VRN_SYNC_POSITION_3D, v.context.position);
    if (LoadVolume(v.vs, v.context, image, -1) != kLoaded) {
        FreeVolume(v.vs);
        return 0;
    }
    DMM_SetParentWnd(v.vs.display, platform::HandleOf(this));
    ComputeCamera(v);
    if (AllocateResult(v) != 0) {
        close();
        return 0;
    }
    startRender();
    return 1;
}

void TsnFrame::close() {
    timer_.stop();
    Viewer3D& v = block_->viewer;
    const bool hadVolume = v.vs.image != 0;
    FreeResult(v);
    FreeVolume(v.vs);
    v.shownBitmap = 0;
    v.currentRow = 0;
    if (hadVolume)
        WritePerspective(v.settings.perspective);
    if (view_ != nullptr)
        view_->update();
}

void TsnFrame::rebuildDisplays() {
    Viewer3D& v = block_->viewer;
    if (!v.vs.loaded)
        return;
    ReleaseChannelDisplays(v.vs);
    if (BuildChannelDisplays(v.vs) == 0)
        startRender();
}

void TsnFrame::startRender() {
    Viewer3D& v = block_->viewer;
    v.currentRow = 0;
    v.shownBitmap = 1;
    timer_.start();
}

void TsnFrame::renderStep() {
    try {
        if (RenderRows(block_->viewer) != 0)
            timer_.stop();
    } catch (...) {
        timer_.stop();
    }
}

CubeWindow::CubeWindow(QWidget* parent) : QWidget(parent) {}

LRESULT CubeWindow::WindowMessage(UINT message, WPARAM, LPARAM lParam) {
    try {
        if (message == VRM_CUBE_CLEAR) {
            boxes_.clear();
            return 1;
        }
        if (message == VRM_CUBE_ADD_BOX) {
            if (lParam == 0)
                return 0;
            std::array<std::uint8_t, 64> box;
            std::memcpy(box.data(), reinterpret_cast<const void*>(lParam), box.size());
            boxes_.insert(boxes_.begin(), box);
            update();
            return 1;
        }
    } catch (...) {
    }
    return 0;
}

int RegisterViewerClasses() {
    int registered = 0;
    const auto pair = [&](const char* frame, platform::WindowFactory frameFactory, const char* view,
                          platform::WindowFactory viewFactory) {
        if (!platform::RegisterWindowClass(frame, std::move(frameFactory)))
            return;
        ++registered;
        if (platform::RegisterWindowClass(view, std::move(viewFactory)))
            ++registered;
    };
    pair(
        VOLRENDER_TSN_FRAME_CLASS,
        [](QWidget* parent, void*) -> QWidget* {
            auto* frame = new TsnFrame(parent);
            frame->show();
            return frame;
        },
        VOLRENDER_TSN_VIEW_CLASS,
        [](QWidget* parent, void* block) -> QWidget* {
            return block ? new TsnView(parent, static_cast<Viewer3DBlock*>(block)) : nullptr;
        });
    pair(
        VOLRENDER_ORT_FRAME_CLASS,
        [](QWidget* parent, void*) -> QWidget* {
            auto* frame = new OrtFrame(parent);
            frame->show();
            return frame;
        },
        VOLRENDER_ORT_VIEW_CLASS,
        [](QWidget* parent, void* block) -> QWidget* {
            return block ? new OrtView(parent, static_cast<OrthoViewer*>(block)) : nullptr;
        });
    if (platform::RegisterWindowClass(VOLRENDER_CUBE_CLASS, [](QWidget* parent, void*) -> QWidget* {
            return new CubeWindow(parent);
        }))
        ++registered;
    return registered;
}

} // namespace volrender
