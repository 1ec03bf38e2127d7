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

} // namespace

OrtFrame::OrtFrame(QWidget* parent) : QWidget(parent), block_(std::make_unique<OrthoViewer>()) {
    resize(0, 0);
    view_ = MakeView(this, VOLRENDER_ORT_VIEW_CLASS, block_.get());
}

OrtFrame::~OrtFrame() {
    FreeVolume(block_->vs);
}

LRESULT OrtFrame::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == VRM_SET_HOST) {
        block_->host = HWND(lParam);
        SetSharedPosition(reinterpret_cast<SharedPosition*>(wParam));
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
            return block ? new QWidget(parent) : nullptr;
        });
    if (platform::RegisterWindowClass(VOLRENDER_CUBE_CLASS, [](QWidget* parent, void*) -> QWidget* {
            return new CubeWindow(parent);
        }))
        ++registered;
    return registered;
}

} // namespace volrender
