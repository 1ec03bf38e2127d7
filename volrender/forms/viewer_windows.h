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

#include "ortho_frame.h"
#include "platform/window_handles.h"
#include "viewer3d.h"

namespace volrender {

// The 3-D viewer's state block: the rendering state and the host.
struct Viewer3DBlock {
    Viewer3D viewer;
    HWND host = 0;
};

class TsnView : public QWidget {
public:
    TsnView(QWidget* parent, Viewer3DBlock* block);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Viewer3DBlock* block_;
};

class TsnFrame : public QWidget, public platform::MessageReceiver {
public:
    explicit TsnFrame(QWidget* parent);
    ~TsnFrame() override;

    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    Viewer3DBlock& block() { return *block_; }
    bool rendering() const { return timer_.isActive(); }

private:
    LRESULT load(MM_IMAGE_HANDLE image);
    void close();
    void rebuildDisplays();
    void startRender();
    void renderStep();

    std::unique_ptr<Viewer3DBlock> block_;
    QWidget* view_ = nullptr;
    QTimer timer_;
};

// The orientation cube's window: keeps the boxes the host sends, newest
// first, each the 64-byte record of VRM_CUBE_ADD_BOX.
class CubeWindow : public QWidget, public platform::MessageReceiver {
public:
    explicit CubeWindow(QWidget* parent);
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::size_t boxCount() const { return boxes_.size(); }

private:
    std::vector<std::array<std::uint8_t, 64>> boxes_;
};

// Registers the five window classes (the 3-D pair, the orthogonal pair, the
// cube; a view only when its frame was); the number registered.
int RegisterViewerClasses();

} // namespace volrender
