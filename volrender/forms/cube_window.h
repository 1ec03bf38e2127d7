// The orientation cube window ("TarvineCube"): the volume's unit cube shaded
// by position with the host's boxes inside it, turned by dragging. It draws
// through OpenGL (a compatibility-profile context, fixed-function drawing,
// 16-bit depth, double buffered) where a context can be made, and otherwise
// draws the same triangles in software.
#pragma once

#include <QPoint>
#include <QWidget>

#include "cube/cube_geometry.h"
#include "platform/window_handles.h"

class QOpenGLWidget;

namespace volrender {

class CubeWindow : public QWidget, public platform::MessageReceiver {
public:
    explicit CubeWindow(QWidget* parent);

    // VRM_CUBE_CLEAR and VRM_CUBE_ADD_BOX answer 1 (an added box 0 when it
    // cannot be kept); other messages 0.
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    const CubeScene& scene() const { return scene_; }
    std::size_t boxCount() const { return scene_.boxes.size(); }
    bool drawsWithOpenGL() const { return gl_ != nullptr; }
    // The software drawing of the scene at the window's size.
    QImage softwareImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void redraw();

    CubeScene scene_;
    QOpenGLWidget* gl_ = nullptr;
    QPoint lastCursor_;
    bool dragging_ = false;
};

// Whether an OpenGL context of the cube's format can be made here.
bool CubeOpenGLAvailable();

} // namespace volrender
