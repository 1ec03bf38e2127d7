// An 8-bit animation result written by the image file library's WriteAVI
// and judged by ffmpeg: ffprobe counts its frames and gives its size, and
// the decoded frames equal the result's time planes (identity map, grey
// LUT).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "imgio/imgio_avi.h"
#include "key_frame_panel.h"
#include "viewer3d_fixture.h"

namespace animation_avi_test {

// Answers the frame-rate form with a rate and accepts the compression
// dialog, as they come up.
class AviDialogs {
public:
    // Polls for dialogs because WriteAVI shows them modally and returns only once they are closed.
    // Its caller therefore cannot answer them itself, so the timer does it from the event loop
    // that the dialogs keep running.
    AviDialogs() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // With no modal dialog up, or one not yet visible, the tick does nothing and the next
            // one looks again 5 ms later.
            if (d == nullptr || !d->isVisible())
                return;
            if (d->objectName() == "frm_FrameDialog") {
                d->findChild<QLineEdit*>("edit_frames")->setText("10");
                d->findChild<QPushButton*>("cmd_okay")->click();
                ++answered_;
            } else if (d->objectName() == "aviSaveOptions") {
                d->accept();
                ++answered_;
            }
        });
        timer_.start();
    }
    int answered() const { return answered_; }

private:
    QTimer timer_;
    int answered_ = 0;
};

class AnimationAvi : public viewer3dtest::ViewerHost {};

TEST_F(AnimationAvi, WrittenFramesDecodeToTheResultPlanes) {
    TARVINE_REQUIRE_TOOL("ffprobe");
    TARVINE_REQUIRE_TOOL("ffmpeg");
    ASSERT_NE(open(), nullptr);
    volrender::Viewer3D& v = frame_->block().viewer;
    v.settings.outputWidth = 64;
    v.settings.outputHeight = 48;
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(stack(GreyLut()))), 1);
    ASSERT_TRUE(idle());
    command(volrender::kCommandKeyFramePanel);
    auto* panel = frame_->keyFramePanel();
    // The first press stores the starting pose. The second, after the turn and with length 3,
    // stores the end pose. A first key frame's length is not counted, so the animation has three
    // time planes.
    panel->findChild<QPushButton*>("1002")->click();
    v.settings.rotationY = 1.2f;
    v.settings.rotationX = -0.4f;
    panel->findChild<QLineEdit*>("1001")->setText("3");
    panel->findChild<QPushButton*>("1002")->click();
    command(volrender::kCommandAnimate);
    ASSERT_EQ(frame_->task(), volrender::kTaskAnimation);
    ASSERT_TRUE(idle());
    const MM_IMAGE_HANDLE result = frame_->block().result.image;
    ASSERT_NE(result, 0u);
    ASSERT_EQ(MM_GetImageType(result), MM_8_BIT_GREY);
    ASSERT_EQ(MM_GetSize(result, 2), 3u);

    const std::string file = (dir_.path() / "animation.avi").string();
    // Must exist before WriteAVI is called, since that call blocks until both dialogs are
    // answered.
    AviDialogs dialogs;
    ASSERT_EQ(WriteAVI(file.c_str(), result), 1);
    EXPECT_EQ(dialogs.answered(), 2);
    const auto probe = testsupport::run(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
         "stream=width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", file});
    EXPECT_NE(probe.out.find("width=64\n"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("height=48\n"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("nb_read_frames=3"), std::string::npos) << probe.out;

    const auto decoded = testsupport::run(
        {"ffmpeg", "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    // Three frames of 64 x 48 pixels at three bytes each: 27,648 bytes.
    ASSERT_EQ(decoded.out.size(), std::size_t(3 * 64 * 48 * 3));
    std::string planes;
    for (std::uint32_t t = 0; t < 3; ++t) {
        std::vector<std::uint8_t> plane(64 * 48);
        MM_VECTOR at{};
        at.Position[2] = t;
        ASSERT_EQ(MM_ReadBufferFromLeaf(result, at, plane.data(), 64 * 48), 1);
        // Each grey byte is repeated for red, green and blue, so 100 becomes 100, 100, 100 as in
        // ffmpeg's rgb24 output.
        for (std::uint8_t value : plane)
            planes.append(3, char(value));
    }
    EXPECT_TRUE(decoded.out == planes) << "the decoded frames differ from the result planes";
    // Compares the first 9,216 bytes with the last 9,216, planes 0 and 2. If the view had not
    // turned, three equal planes would let swapped or repeated frames pass the comparison above.
    EXPECT_NE(planes.substr(0, 64 * 48 * 3), planes.substr(2 * 64 * 48 * 3)) << "the view turned";
}

} // namespace animation_avi_test
