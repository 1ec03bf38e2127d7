// The orientation cube window made by class name: clear and add answer 1,
// the boxes kept newest first, dragging turns it half a degree per pixel,
// and its software drawing saved as PNG shows the model's colours at every
// front face. Where an OpenGL context can be made, the window draws through
// it and its frame matches the software drawing at the face centres.
#include <QBuffer>
#include <QMouseEvent>
#include <QOpenGLWidget>

#include <sstream>

#include "cube_window.h"
#include "platform/window_classes.h"
#include "testsupport/testsupport.h"
#include "volrender/volrender.h"

namespace cube_window_gui_test {

using volrender::CubeBox;

class CubeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VolrenderMessage(0, VRM_INITIALISE, 0);
        host_.resize(300, 200);
        hostHandle_ = platform::RegisterWindow(&host_);
        cube_ = platform::CreateWindowOfClass(VOLRENDER_CUBE_CLASS, hostHandle_, nullptr);
        window_ = dynamic_cast<volrender::CubeWindow*>(platform::ObjectOf(cube_));
        ASSERT_NE(window_, nullptr);
        window_->setGeometry(0, 0, 240, 160);
        host_.show();
    }
    void TearDown() override { delete window_; }

    LRESULT add(const CubeBox& box) {
        return SendMessage(cube_, VRM_CUBE_ADD_BOX, 0, LPARAM(&box));
    }

    QWidget host_;
    HWND hostHandle_ = 0;
    HWND cube_ = 0;
    volrender::CubeWindow* window_ = nullptr;
};

TEST_F(CubeWindowTest, ClearAndAddAnswerOneAndKeepTheNewestFirst) {
    EXPECT_EQ(SendMessage(cube_, VRM_CUBE_CLEAR, 0, 0), 1) << "also without boxes";
    CubeBox a{0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 0, 0};
    a.link = 0x12345678;
    CubeBox b{0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 1, 0};
    EXPECT_EQ(add(a), 1);
    EXPECT_EQ(add(b), 1);
    EXPECT_EQ(SendMessage(cube_, VRM_CUBE_ADD_BOX, 0, 0), 0) << "no record";
    ASSERT_EQ(window_->boxCount(), 2u);
    EXPECT_EQ(window_->scene().boxes[0].green, 1.0f) << "newest first";
    EXPECT_EQ(window_->scene().boxes[1].link, 0u);
    EXPECT_EQ(SendMessage(cube_, VRM_CUBE_CLEAR, 0, 0), 1);
    EXPECT_EQ(window_->boxCount(), 0u);
}

TEST_F(CubeWindowTest, DraggingTurnsHalfADegreePerPixelFrom35And225) {
    EXPECT_EQ(window_->scene().rotationX, 35.0f);
    EXPECT_EQ(window_->scene().rotationY, 225.0f);
    const auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, window_->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window_, &event);
    };
    send(QEvent::MouseButtonPress, {50, 50});
    send(QEvent::MouseMove, {60, 50});
    EXPECT_EQ(window_->scene().rotationY, 230.0f) << "10 pixels right: 5 degrees";
    send(QEvent::MouseMove, {60, 44});
    EXPECT_EQ(window_->scene().rotationX, 32.0f);
    send(QEvent::MouseButtonRelease, {60, 44});
    send(QEvent::MouseMove, {90, 44});
    EXPECT_EQ(window_->scene().rotationY, 230.0f) << "no turn without the button";
}

// The software drawing, grabbed from the window as PNG, against the numpy
// model: the grey cube at 35/225 degrees, the newer red box over the older
// highlighted one of the same place, a highlighted box in position colours.
TEST_F(CubeWindowTest, TheSoftwareDrawingAsPngShowsTheModelsColours) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    CubeBox corner{0.0f, 0.0f, 0.7f, 0.3f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f};
    corner.highlight = 1;
    CubeBox red{0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 1.0f, 0.0f, 0.0f};
    CubeBox older = red;
    older.highlight = 1;
    add(corner);
    add(older);
    add(red);
    const QImage image =
        window_->drawsWithOpenGL() ? window_->softwareImage() : window_->grab().toImage();
    ASSERT_EQ(image.size(), QSize(240, 160));
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "cube.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
    std::ostringstream boxes;
    for (const CubeBox& b : window_->scene().boxes)
        boxes << b.x0 << ' ' << b.y0 << ' ' << b.z0 << ' ' << b.x1 << ' ' << b.y1 << ' ' << b.z1
              << ' ' << b.red << ' ' << b.green << ' ' << b.blue << ' ' << b.highlight << '\n';
    const auto model = testsupport::run({testsupport::python(),
                                         TARVINE_SOURCE_DIR "/volrender/tests/cube_model.py",
                                         "samples", "240", "160", "35", "225"},
                                        boxes.str());
    ASSERT_EQ(model.exitCode, 0) << model.err;
    const auto judged = testsupport::runPython(R"py(
import sys
import numpy as np
from PIL import Image
img = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
bad = red = position = 0
for line in sys.stdin.read().splitlines():
    x, y, r, g, b = map(int, line.split())
    if np.abs(img[y, x] - [r, g, b]).max() > 3: bad += 1
    red += (r, g, b) == (255, 0, 0)
    position += r != g or g != b
print(bad, red, position, int((img[0, 0] == [128, 128, 128]).all()))
)py",
                                               {file}, model.out);
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    std::istringstream out(judged.out);
    int bad = -1, redFaces = 0, coloured = 0, greyCorner = 0;
    out >> bad >> redFaces >> coloured >> greyCorner;
    EXPECT_EQ(bad, 0) << judged.out << model.out;
    EXPECT_GE(redFaces, 4) << "the newer box drawn first wins where both lie";
    EXPECT_GE(coloured, 8) << "grey cube and highlighted box in position colours";
    EXPECT_EQ(greyCorner, 1);
}

// Only where an OpenGL context exists: the window draws through it and its
// frame agrees with the software drawing.
TEST_F(CubeWindowTest, OpenGlDrawingAgreesWithTheSoftwareOne) {
    if (!volrender::CubeOpenGLAvailable())
        GTEST_SKIP() << "no OpenGL context here";
    ASSERT_TRUE(window_->drawsWithOpenGL());
    CubeBox box{0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 0.0f};
    box.highlight = 1;
    add(box);
    auto* gl = window_->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr);
    const QImage drawn = gl->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QImage soft = window_->softwareImage();
    ASSERT_EQ(drawn.size(), soft.size());
    int differ = 0;
    for (int y = 0; y < soft.height(); y += 4)
        for (int x = 0; x < soft.width(); x += 4) {
            const QColor a(drawn.pixel(x, y)), b(soft.pixel(x, y));
            differ += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                          std::abs(a.blue() - b.blue()) >
                      24;
        }
    EXPECT_LT(differ, soft.width() * soft.height() / 16 / 20) << "edges may differ, faces not";
}

} // namespace cube_window_gui_test
