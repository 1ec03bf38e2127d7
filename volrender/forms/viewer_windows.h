// The viewers' windows: the 3-D viewer's frame and image view, the
// orthogonal viewer's frame and view, and the orientation cube. A frame
// makes its viewer's state block when it is made and frees it when it is
// destroyed; its view, made through the view's class with the block as
// parameter, shares it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "cube_window.h"
#include "platform/window_handles.h"
#include "tsn_frame.h"
#include "viewer3d.h"

namespace volrender {

// The orthogonal viewer's state as far as this library has it yet: its
// volume with its own dimension table and position, and its host.
struct OrthoViewer {
    VolumeSource vs;
    VolumeContext context;
    HWND host = 0;
};

class OrtFrame : public QWidget, public platform::MessageReceiver {
public:
    explicit OrtFrame(QWidget* parent);
    ~OrtFrame() override;

    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<OrthoViewer> block_;
    QWidget* view_ = nullptr;
};

// Registers the five window classes (the 3-D pair, the orthogonal pair, the
// cube; a view only when its frame was); the number registered.
int RegisterViewerClasses();

} // namespace volrender
