/*
 * Shows a shaded cube with the host's boxes inside and turns it as the mouse is dragged. The scene
 * is the shared state: host messages change its boxes, dragging changes its two angles, and both
 * end in redraw(). From there the picture comes either from the OpenGL child, which reads the
 * window's scene by reference, or from the window's own paintEvent through a software image. The
 * constructor picks one of the two by a trial context, and the choice stays for the window's life.
 */
#include "cube_window.h"

#include <new>

#include <QImage>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "volrender/volrender.h"

namespace volrender {
namespace {

// Shared by the trial context and the real view, so that the trial's answer holds for the view.
// glBegin and the matrix stack need the compatibility profile.
QSurfaceFormat CubeFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(16);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

// The fixed-function drawing of the scene; the window owning it keeps the
// scene and takes the mouse.
class CubeGlView : public QOpenGLWidget {
public:
    CubeGlView(QWidget* parent, const CubeScene& scene) : QOpenGLWidget(parent), scene_(scene) {
        setFormat(CubeFormat());
        // Mouse events pass through to the window beneath, which holds the drag state.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void initializeGL() override {
        // Null when the context has no 2.1 functions; resizeGL and paintGL then do nothing.
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
        if (gl_ != nullptr)
            gl_->initializeOpenGLFunctions();
    }
    void resizeGL(int w, int h) override {
        if (gl_ == nullptr)
            return;
        // The viewport is in device pixels: a width of 200 at a ratio of 1.5 gives 300.
        const qreal ratio = devicePixelRatioF();
        gl_->glViewport(0, 0, GLsizei(w * ratio), GLsizei(h * ratio));
        gl_->glEnable(GL_CULL_FACE);
        gl_->glCullFace(GL_BACK);
        gl_->glMatrixMode(GL_PROJECTION);
        const GlMatrix projection = CubeProjection(w, h);
        gl_->glLoadMatrixf(projection.data());
        gl_->glMatrixMode(GL_MODELVIEW);
    }
    void paintGL() override {
        if (gl_ == nullptr)
            return;
        gl_->glClearColor(kCubeGrey[0], kCubeGrey[1], kCubeGrey[2], 0.0f);
        gl_->glClear(GL_COLOR_BUFFER_BIT);
        gl_->glMatrixMode(GL_MODELVIEW);
        // Vertices meet these calls in reverse order: centred on the origin, scaled, turned about
        // Y, then X, and pushed back. Unrotated, the corner (1, 1, 1) becomes (0.5, 0.5, 0.5),
        // then (1, 1, -1), then (1, 1, -6.6). The minus on z mirrors the cube and so reverses the
        // winding that face culling goes by.
        gl_->glLoadIdentity();
        gl_->glTranslatef(0.0f, 0.0f, -5.6f);
        gl_->glRotatef(scene_.rotationX, 1.0f, 0.0f, 0.0f);
        gl_->glRotatef(scene_.rotationY, 0.0f, 1.0f, 0.0f);
        gl_->glScalef(2.0f, 2.0f, -2.0f);
        gl_->glTranslatef(-0.5f, -0.5f, -0.5f);
        // With the test off the outer cube writes no depth and stays a backdrop; otherwise its
        // faces could hide the boxes inside it.
        gl_->glDisable(GL_DEPTH_TEST);
        CubeBox outer;
        outer.x1 = outer.y1 = outer.z1 = 1.0f;
        drawBox(outer, kCubeGrey, kCubeBlend);
        gl_->glClear(GL_DEPTH_BUFFER_BIT);
        gl_->glEnable(GL_DEPTH_TEST);
        for (const CubeBox& box : scene_.boxes)
            drawBox(box, {box.red, box.green, box.blue}, box.highlight != 0 ? 1.0f : 0.0f);
        gl_->glFlush();
    }

private:
    void drawBox(const CubeBox& box, const std::array<float, 3>& colour, float blend) {
        gl_->glBegin(GL_TRIANGLES);
        for (const CubeVertex& v : BoxTriangles(box, colour, blend)) {
            gl_->glColor3f(v.colour[0], v.colour[1], v.colour[2]);
            gl_->glVertex3f(v.position[0], v.position[1], v.position[2]);
        }
        gl_->glEnd();
    }

    const CubeScene& scene_;
    QOpenGLFunctions_2_1* gl_ = nullptr;
};

} // namespace

bool CubeOpenGLAvailable() {
    QOpenGLContext context;
    context.setFormat(CubeFormat());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const bool fixedFunction =
        QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(&context) != nullptr;
    // The surface is destroyed before the context, being declared later, so the context must let
    // go of it first.
    context.doneCurrent();
    return fixedFunction;
}

CubeWindow::CubeWindow(QWidget* parent) : QWidget(parent) {
    if (CubeOpenGLAvailable()) {
        gl_ = new CubeGlView(this, scene_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gl_);
    } else {
        // Qt no longer erases the background before a paint, which is why the software image is
        // made at the full window size.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

LRESULT CubeWindow::WindowMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == VRM_CUBE_CLEAR) {
        scene_.boxes.clear();
        redraw();
        return 1;
    }
    if (message == VRM_CUBE_ADD_BOX) {
        if (lParam == 0)
            return 0;
        try {
            // The newest box goes to the front and is drawn first. Under OpenGL's default depth
            // test the first drawn wins at equal depth, so it also wins over older boxes it
            // coincides with.
            scene_.boxes.insert(scene_.boxes.begin(),
                                ReadCubeBox(reinterpret_cast<const void*>(lParam)));
        } catch (const std::bad_alloc&) {
            return 0;
        }
        redraw();
        return 1;
    }
    return 0;
}

QImage CubeWindow::softwareImage() const {
    const CubeImage drawn = RasteriseCube(scene_, width(), height());
    if (drawn.pixels.empty())
        return QImage();
    // This QImage only borrows the pixels of `drawn`, which die on return; copy() gives the result
    // its own.
    return QImage(reinterpret_cast<const uchar*>(drawn.pixels.data()), drawn.width, drawn.height,
                  drawn.width * 4, QImage::Format_RGB32)
        .copy();
}

void CubeWindow::redraw() {
    if (gl_ != nullptr)
        gl_->update();
    else
        update();
}

void CubeWindow::paintEvent(QPaintEvent*) {
    if (gl_ != nullptr)
        return;
    QPainter painter(this);
    const QImage image = softwareImage();
    if (!image.isNull())
        painter.drawImage(0, 0, image);
}

void CubeWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    lastCursor_ = event->globalPosition().toPoint();
}

void CubeWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    const QPoint p = event->globalPosition().toPoint();
    scene_.rotationY += float(p.x() - lastCursor_.x()) * kCubeDegreesPerPixel;
    scene_.rotationX += float(p.y() - lastCursor_.y()) * kCubeDegreesPerPixel;
    // Moving the reference point along makes each step relative to the last event; measuring from
    // the press would add the same distance repeatedly.
    lastCursor_ = p;
    redraw();
}

void CubeWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

} // namespace volrender
