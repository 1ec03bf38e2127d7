/*
 * Ties each viewer class name to a factory that builds the matching Qt widget. Frames are built
 * from the parent alone and shown at once, while views also need the state block that arrives as
 * the untyped creation parameter.
 */
#include "viewer_windows.h"

#include "host/host_protocol.h"
#include "platform/window_classes.h"
#include "volrender/volrender.h"

namespace volrender {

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
            // The cast trusts the caller to pass a Viewer3DBlock for this class; a null parameter
            // gives no widget, since a view cannot work without its block.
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
    // 5 when every name registers; one refused frame takes its view with it and leaves 3.
    return registered;
}

} // namespace volrender
