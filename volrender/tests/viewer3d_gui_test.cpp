// The 3-D viewer driven as a host drives it, offscreen: tool commands, task
// states and the stop question, loads refused during an animation, the
// redraw request against the LUT notice, the Render Options rules, mouse
// rotation, the grabbed view against numpy, key frames, snapshots and the
// position editor.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QToolBar>

#include <cmath>
#include <sstream>

#include "key_frame_panel.h"
#include "platform/msgbox_script.h"
#include "position_editor.h"
#include "rectilinear_dialog.h"
#include "render_options_dialog.h"
#include "viewer3d/volume_box.h"
#include "viewer3d_fixture.h"

namespace viewer3d_gui_test {

using viewer3dtest::ViewerHost;
using volrender::kTaskAnimation;
using volrender::kTaskIdle;
using volrender::kTaskRender;

// Only the press is sent, without a release. sendEvent delivers it before returning and does not
// take ownership, so the event can live on the stack.
void KeyClick(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Adds to the fixture the steps that several tests share. The ASSERT macros inside these helpers
// leave only the helper, so a test goes on after a failed load and its later failures may merely
// follow from that one.
class Viewer3D : public ViewerHost {
protected:
    // Loads the stack (5 time planes) and waits for its first render.
    void loadStack() {
        ASSERT_NE(open(), nullptr);
        image_ = stack(GreyLut(), 5);
        ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(image_)), 1);
        ASSERT_TRUE(idle());
    }
    // Two key frames, the second `length` frames after the first.
    void twoKeyFrames(const char* length) {
        // Button 1002 adds a key frame from the current view. The rotation is written straight
        // into the settings between the two clicks, so the frames differ in rotationY alone, the
        // second one at 1 radian. The length is typed before the first click but counts only for
        // the second frame, as the first has none before it.
        auto* panel = frame_->keyFramePanel();
        panel->findChild<QLineEdit*>("1001")->setText(length);
        panel->findChild<QPushButton*>("1002")->click();
        frame_->block().viewer.settings.rotationY = 1.0f;
        panel->findChild<QPushButton*>("1002")->click();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A release reports the left button as its cause but no longer as held, which is how Qt
        // describes a real release. The press and the moves carry it as held, so the view can tell
        // a drag from plain hovering.
        QWidget* view = frame_->view();
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          modifiers);
        QCoreApplication::sendEvent(view, &event);
    }

    MM_IMAGE_HANDLE image_ = 0;
};

TEST_F(Viewer3D, TheToolBarHasTenTextEntriesAndItsCommandsAct) {
    ASSERT_NE(open(), nullptr);
    const QList<QAction*> actions = frame_->toolBar()->actions();
    ASSERT_EQ(actions.size(), 10);
    const char* texts[10] = {"Options",  "Snap",        "", "Animate",     "Stop", "",
                             "Position", "Rectilinear", "", "Close Window"};
    // An id of 0 marks a separator, which has no text and whose data is not compared. The other
    // ids are the command numbers stored in the actions' data.
    const int ids[10] = {512, 513, 0, 514, 518, 0, 519, 517, 0, 520};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), ids[i] == 0) << i;
        EXPECT_EQ(actions[i]->text().toStdString(), texts[i]) << i;
        if (ids[i] != 0) {
            EXPECT_EQ(actions[i]->data().toInt(), ids[i]) << i;
        }
    }
    EXPECT_EQ(frame_->toolBar()->toolButtonStyle(), Qt::ToolButtonTextOnly);

    // "Animate" shows the key-frame panel and stays pressed while it shows.
    actions[3]->trigger();
    EXPECT_TRUE(frame_->keyFramePanel()->isVisible());
    EXPECT_TRUE(actions[3]->isChecked());
    // Escape goes to the panel itself, yet the tool bar entry has to come up as well. Checking
    // both keeps the button from showing a panel that is already gone.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->keyFramePanel(), &escape);
    EXPECT_FALSE(frame_->keyFramePanel()->isVisible());
    EXPECT_FALSE(actions[3]->isChecked());

    actions[6]->trigger();
    EXPECT_TRUE(frame_->positionEditor()->isVisible());
    EXPECT_EQ(send(VRM_HIDE_3D), 1);
    EXPECT_FALSE(frame_->positionEditor()->isVisible());

    // Earlier messages are dropped so that the whole list can be compared: opening the options
    // sends the host the position request and nothing besides.
    received_.clear();
    actions[0]->trigger();
    EXPECT_TRUE(frame_->renderOptions()->isVisible());
    EXPECT_EQ(received_, std::vector<UINT>{VRN_SYNC_POSITION_3D});
    EXPECT_EQ(send(VRM_HIDE_3D), 1);
    EXPECT_FALSE(frame_->renderOptions()->isVisible());

    received_.clear();
    actions[9]->trigger();
    EXPECT_EQ(received_, std::vector<UINT>{WM_CLOSE}) << "to the host, not the viewer";
    EXPECT_TRUE(IsWindow(handle()));
}

TEST_F(Viewer3D, StopAsksOnlyDuringAnAnimationAndLoadsWaitForIt) {
    loadStack();
    platform::MessageBoxScript boxes;
    // A render stops without a question.
    frame_->StartTask(kTaskRender);
    // Between StartTask and the stop no event loop runs, so the render is still pending here and
    // the state cannot depend on the machine's speed.
    EXPECT_EQ(frame_->task(), kTaskRender);
    EXPECT_TRUE(frame_->rendering());
    command(volrender::kCommandStop);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    EXPECT_FALSE(frame_->rendering());
    EXPECT_TRUE(boxes.Shown().empty());

    // Two hundred frames leave the animation far from its end while the refusals and the stop
    // question are checked.
    twoKeyFrames("200");
    command(volrender::kCommandAnimate);
    ASSERT_EQ(frame_->task(), kTaskAnimation);
    EXPECT_FALSE(frame_->keyFramePanel()->findChild<QPushButton*>("1004")->isEnabled());
    // A load is refused and the animation goes on; so does a redraw request.
    EXPECT_EQ(send(VRM_LOAD_3D, 0, LPARAM(image_)), 0);
    // VRM_RENDER answers 0 when it is refused here and also when it starts a render in the idle
    // viewer further down, so only the task state tells the two apart.
    EXPECT_EQ(send(VRM_RENDER), 0);
    EXPECT_EQ(frame_->task(), kTaskAnimation);
    // "No" keeps it running; the host's stop answers that a task still runs.
    boxes.Answer(IDNO).Answer(IDNO);
    // The menu command and the host's message each ask once and use up one of the two scripted
    // "No" answers. VRM_STOP_3D then returns 1 because the animation still runs; after a "Yes" it
    // returns 0.
    command(volrender::kCommandStop);
    EXPECT_EQ(send(VRM_STOP_3D), 1);
    EXPECT_EQ(frame_->task(), kTaskAnimation);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Stop current task?");
    EXPECT_EQ(boxes.Shown()[0].caption, "3D View");
    EXPECT_EQ(boxes.Shown()[0].flags, MB_YESNO | MB_ICONQUESTION);
    // A LUT change ends the animation without a question and renders.
    command(VRM_LUT_NOTIFY_CHANGED);
    EXPECT_EQ(frame_->task(), kTaskRender);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(frame_->keyFramePanel()->findChild<QPushButton*>("1004")->isEnabled());
    // The render begun by the LUT change has to finish first, so that the next animation starts
    // from an idle viewer.
    ASSERT_TRUE(idle());

    // "Yes" stops an animation, as the host's stop does.
    command(volrender::kCommandAnimate);
    ASSERT_EQ(frame_->task(), kTaskAnimation);
    boxes.Answer(IDYES);
    EXPECT_EQ(send(VRM_STOP_3D), 0);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    // No answer left over proves that the question was really asked, since a stop without it would
    // leave the "Yes" unused.
    EXPECT_EQ(boxes.Unanswered(), 0);
    // A redraw request when idle renders.
    EXPECT_EQ(send(VRM_RENDER), 0);
    EXPECT_EQ(frame_->task(), kTaskRender);
    ASSERT_TRUE(idle());
}

// When a channel's display cannot be rebuilt the view stays black and
// nothing renders, until a later rebuild succeeds.
TEST_F(Viewer3D, AChannelWithoutADisplayIsNeverRendered) {
    loadStack();
    // The volume's image handle made stale: no map can be found or made.
    volrender::VolumeSource& vs = frame_->block().viewer.vs;
    // vs is a reference into the frame's block, so this swaps the handle the viewer itself uses.
    // The volume was already loaded and rendered; only the rebuilding of the channel's display
    // fails from now on.
    vs.image = 0x7FFFFFF0u;
    EXPECT_EQ(send(VRM_RENDER), 0);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    EXPECT_TRUE(frame_->block().displaysMissing);
    EXPECT_EQ(frame_->block().viewer.shownBitmap, 0);
    // Starting the task directly goes around the redraw request that declined to render. The task
    // must still end by itself with currentRow at 0, or a caller of StartTask could draw a channel
    // that has no map.
    frame_->StartTask(kTaskRender);
    ASSERT_TRUE(idle());
    EXPECT_EQ(frame_->block().viewer.currentRow, 0) << "no row rendered";
    // With the right handle back, the LUT notice rebuilds the display and starts a render by
    // itself. It ends at row 512, the full height of the output.
    vs.image = image_;
    command(VRM_LUT_NOTIFY_CHANGED);
    EXPECT_FALSE(frame_->block().displaysMissing);
    ASSERT_TRUE(idle());
    EXPECT_EQ(frame_->block().viewer.currentRow, 512);
}

TEST_F(Viewer3D, RenderOptionsKeepTheRowsApartNormaliseAndBoundTheSize) {
    ASSERT_NE(open(), nullptr);
    // Dimensions 2, 3 and 4 have sizes 3, 4 and 2 and become rows 0, 1 and 2 of the table. The
    // sizes differ so that the loaded depth tells which row was used.
    const MM_IMAGE_HANDLE image = create(Sizes({8, 8, 3, 4, 2}), MM_8_BIT_GREY);
    Name(image, {"z", "time", "depth2"});
    SetLook(image, MM_VECTOR{}, GreyLut());
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(image)), 1);
    ASSERT_TRUE(idle());
    command(volrender::kCommandOptions);
    auto* dialog = frame_->renderOptions();
    auto* depth = dialog->findChild<QComboBox*>("1030");
    auto* seq = dialog->findChild<QComboBox*>("1056");
    ASSERT_EQ(depth->count(), 3);
    EXPECT_EQ(depth->currentIndex(), 0);
    EXPECT_EQ(seq->currentIndex(), 1);
    // Two blank key frames are planted just to see them deleted; their content does not matter.
    frame_->block().keyFrames.resize(2);
    seq->setCurrentIndex(0); // the depth row: depth moves to the first other row
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the test has
    // to emit it for the dialog to act on the new row.
    emit seq->activated(0);
    const volrender::DimensionTable& table = frame_->block().viewer.context.table;
    EXPECT_EQ(table.seqRow, 0);
    EXPECT_EQ(table.depthRow, 1);
    EXPECT_EQ(depth->currentIndex(), 1);
    EXPECT_TRUE(frame_->block().keyFrames.empty()) << "a new row deletes the key frames";
    // Row 1 is dimension 3, which has 4 planes, where the first load along dimension 2 had 3.
    EXPECT_EQ(frame_->block().viewer.vs.depth, 4) << "reloaded along dimension 3";
    ASSERT_TRUE(idle());

    // Enter: a low above the high becomes 0, a high above the top the top.
    auto* low = dialog->findChild<QLineEdit*>("1014");
    auto* high = dialog->findChild<QLineEdit*>("1015");
    // The low of 300 is not judged by the 999 typed beside it, or it would stay. It falls to 0,
    // the high is cut to the top of 256 for 8-bit data, and the slider stands at 255 * 256 / 256 =
    // 255.
    low->setText("300");
    high->setText("999");
    KeyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(low->text(), "0.00");
    EXPECT_EQ(high->text(), "256.00");
    EXPECT_EQ(frame_->block().viewer.vs.windowHigh, 256.0);
    EXPECT_EQ(dialog->findChild<QSlider*>("1013")->value(), 255);
    ASSERT_TRUE(idle());

    // Set Size takes 1..8192 per axis and refuses anything else whole.
    platform::MessageBoxScript boxes;
    // The width of 200 is in range by itself, but the height of 8193 spoils the pair. Both
    // settings stay at 512, one message appears and the height field goes back to the size in
    // force.
    dialog->findChild<QLineEdit*>("1009")->setText("200");
    dialog->findChild<QLineEdit*>("1010")->setText("8193");
    dialog->findChild<QPushButton*>("1016")->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(frame_->block().viewer.settings.outputWidth, 512);
    EXPECT_EQ(frame_->block().viewer.settings.outputHeight, 512);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("1010")->text(), "512");
    dialog->findChild<QLineEdit*>("1009")->setText("200");
    dialog->findChild<QLineEdit*>("1010")->setText("100");
    dialog->findChild<QPushButton*>("1016")->click();
    EXPECT_EQ(frame_->block().viewer.renderBitmap.width, 200);
    EXPECT_EQ(frame_->block().viewer.renderBitmap.height, 100);
    ASSERT_TRUE(idle());

    // A method button tells the host and renders with the new method.
    received_.clear();
    dialog->findChild<QAbstractButton*>("1006")->click();
    ASSERT_FALSE(received_.empty());
    // Only the first message is compared, so the notice about the method must reach the host ahead
    // of anything else the click sends.
    EXPECT_EQ(received_[0], UINT(VRN_RENDER_METHOD));
    EXPECT_EQ(frame_->block().viewer.vs.method, volrender::kMinimumIntensity);
    EXPECT_EQ(frame_->task(), kTaskRender);
    ASSERT_TRUE(idle());
}

TEST_F(Viewer3D, DraggingRotatesByAHundredthRadianPerPixelAndShiftMovesAlongZ) {
    loadStack();
    volrender::CameraSettings& s = frame_->block().viewer.settings;
    // Each move counts from the previous event, not from the press. From (100,100) to (130,80) is
    // 30 pixels across and -20 down, which gives rotationY 0.30 and rotationX -0.20.
    mouse(QEvent::MouseButtonPress, {100, 100});
    EXPECT_EQ(frame_->block().viewer.shownBitmap, 0) << "the wireframe alone while dragging";
    mouse(QEvent::MouseMove, {130, 80});
    EXPECT_FLOAT_EQ(s.rotationY, 0.30f);
    EXPECT_FLOAT_EQ(s.rotationX, -0.20f);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    // With Shift only the vertical part counts, again a hundredth per pixel: 40 pixels down move z
    // from -5.0 to -4.6. Control does the same, and its 10 pixels lead on to -4.5.
    mouse(QEvent::MouseMove, {130, 120}, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(s.translationZ, -4.6f);
    EXPECT_FLOAT_EQ(s.rotationX, -0.20f) << "no rotation with Shift";
    mouse(QEvent::MouseMove, {130, 130}, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(s.translationZ, -4.5f);
    // Past 180 degrees the angle wraps to -180.
    s.rotationY = 3.1f;
    // Ten pixels add 0.1 to 3.1, and 3.2 lies past pi, so a whole turn comes off and leaves about
    // -3.083. The pointer's height does not change, which keeps rotationX out of it.
    mouse(QEvent::MouseMove, {140, 130});
    EXPECT_NEAR(s.rotationY, 3.2 - 6.283185307, 1e-5);
    // The moves left the task idle; the release is what starts the render of the new pose.
    mouse(QEvent::MouseButtonRelease, {140, 130});
    EXPECT_EQ(frame_->task(), kTaskRender);
    ASSERT_TRUE(idle());
}

// The view grabbed as PNG: every pixel of the image area off the wireframe
// equals the result frame through the map and LUT (numpy), the wireframe's
// corners show its colours, and a cyan box appears only for a smaller
// section.
TEST_F(Viewer3D, TheGrabbedViewShowsTheFrameThroughMapAndLutAndTheWireframe) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    ASSERT_NE(open(), nullptr);
    std::vector<RGBQUAD> lut(256);
    // RGBQUAD is filled in the order blue, green, red. Red and green add up to 255 in each entry,
    // which no wireframe colour does: 224 + 224, 64 + 128 and the section's 0 + 255 with blue 255,
    // where entry 0 has blue 0. The script can therefore mask the wireframe by colour without
    // hiding a wrong image pixel.
    for (int i = 0; i < 256; ++i) // never a wireframe colour
        lut[std::size_t(i)] =
            RGBQUAD{std::uint8_t(i / 2), std::uint8_t(255 - i), std::uint8_t(i), 0};
    image_ = stack(lut);
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(image_)), 1);
    ASSERT_TRUE(idle());
    volrender::Viewer3D& v = frame_->block().viewer;
    v.settings.rotationX = 0.3f;
    v.settings.rotationY = 0.5f;
    // The angles were written past the user interface, so the camera is computed again before the
    // render. The corners below are taken from this same camera and have to match the picture.
    frame_->computeCamera();
    frame_->StartTask(kTaskRender);
    ASSERT_TRUE(idle());
    const auto grab = [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The grabbed area is as large as the 512 x 512 output, so one view pixel stands for one
        // frame value and the script can compare them without scaling.
        frame_->view()->grab(QRect(0, 0, 512, 512)).toImage().save(&buffer, "PNG");
        return png.toStdString();
    };
    const std::string file = (dir_.path() / "view.png").string();
    testsupport::writeFile(file, grab());
    const std::string frameFile = (dir_.path() / "frame.raw").string();
    testsupport::writeFile(frameFile, std::string(v.resultFrame.begin(), v.resultFrame.end()));
    std::ostringstream corners;
    const auto lines = volrender::VolumeBoxLines(v.camera, v.settings, v.vs);
    ASSERT_EQ(lines.size(), 12u);
    // These are starting points of box edges, each sent as x, y and colour, and the script reads
    // them back in threes.
    for (std::size_t i : {0, 1, 2, 8, 9, 10})
        corners << lines[i].from.x << ' ' << lines[i].from.y << ' ' << lines[i].rgb << ' ';
    // The field is 10 and the block's planes run from 30 to 230 in steps of 40, so counting values
    // above 60 finds the block and not its surroundings. A corner beyond the right or lower edge
    // is read at 511.
    const auto r = testsupport::runPython(R"py(
import sys, io, numpy as np
from PIL import Image
view = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(int)
frame = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(512, 512)
lut = np.array([[i, 255 - i, i // 2] for i in range(256)])   # red, green, blue
want = lut[frame]                                           # identity map
wire = np.zeros(view.shape[:2], bool)
for c in [(224, 224, 224), (64, 128, 192)]:
    wire |= (view == c).all(axis=2)
diff = (view != want).any(axis=2) & ~wire
print("mismatch", int(diff.sum()), "wire", int(wire.sum()), "bright", int((frame > 60).sum()))
c = sys.argv[3].split()
for i in range(0, len(c), 3):
    x, y, rgb = int(c[i]), int(c[i + 1]), int(c[i + 2])
    got = view[min(y, 511), min(x, 511)]
    print("corner", int(((got[0] << 16) | (got[1] << 8) | got[2]) == rgb))
)py",
                                          {file, frameFile, corners.str()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::string word;
    // If the script prints nothing, the first word cannot be read and mismatch keeps its -1, so an
    // empty output fails the test instead of passing as zero differences.
    int mismatch = -1, wire = 0, bright = 0;
    out >> word >> mismatch >> word >> wire >> word >> bright;
    EXPECT_EQ(mismatch, 0) << r.out;
    EXPECT_GT(wire, 100);
    EXPECT_GT(bright, 100) << "the block shows";
    int cornersShown = 0;
    for (int hit; out >> word >> hit;)
        cornersShown += hit;
    EXPECT_GE(cornersShown, 4) << r.out; // corners hidden by a later line may differ

    const auto cyan = [&] {
        const QImage image = frame_->view()->grab(QRect(0, 0, 512, 512)).toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(0, 255, 255);
        return n;
    };
    EXPECT_EQ(cyan(), 0) << "the whole volume as section";
    command(volrender::kCommandRectilinear);
    auto* rect = frame_->rectilinear();
    ASSERT_TRUE(rect->isVisible());
    // Raising the low X bound to 4 makes the section smaller than the volume, which is what brings
    // up the cyan box, although no render has run.
    rect->findChild<QSlider*>("1022")->setValue(4); // X low
    EXPECT_EQ(v.vs.sectionX0, 4);
    EXPECT_EQ(frame_->task(), kTaskIdle) << "moving a bound renders nothing";
    EXPECT_GT(cyan(), 50);
    // A high bound below the low one pulls it down.
    rect->findChild<QSlider*>("1023")->setValue(2);
    EXPECT_EQ(v.vs.sectionX0, 2);
    EXPECT_EQ(v.vs.sectionX1, 2);
    // One button both starts and stops: its text follows the task, and the second click must
    // return the viewer to idle without waiting for the picture.
    auto* render = rect->findChild<QPushButton*>("1");
    render->click();
    EXPECT_EQ(frame_->task(), kTaskRender);
    EXPECT_EQ(render->text(), "Stop");
    render->click();
    EXPECT_EQ(frame_->task(), kTaskIdle);
    EXPECT_EQ(render->text(), "Render");
}

TEST_F(Viewer3D, KeyFrameRowsAndAnAnimationFromAToB) {
    loadStack();
    command(volrender::kCommandKeyFramePanel);
    auto* panel = frame_->keyFramePanel();
    auto* list = panel->findChild<QTableWidget*>("1000");
    EXPECT_EQ(panel->findChild<QLineEdit*>("1001")->text(), "10");
    EXPECT_EQ(panel->findChild<QComboBox*>("1072")->count(), 5) << "the time planes";
    EXPECT_TRUE(list->font().fixedPitch() || QFontInfo(list->font()).fixedPitch());
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Keyframes");
    EXPECT_EQ(list->columnWidth(0), 256);
    // Zoom 2.0: translation -2.5 and the label.
    panel->findChild<QSlider*>("1006")->setValue(20);
    // The slider counts tenths, so 20 is zoom 2.0, and the distance follows as -5 / 2.0 = -2.5.
    EXPECT_EQ(panel->findChild<QLabel*>("1078")->text(), "Zoom: 2.0");
    EXPECT_FLOAT_EQ(frame_->block().viewer.settings.translationZ, -2.5f);
    ASSERT_TRUE(idle());

    // The length field takes hexadecimal too. The first row has no length to show and puts 11
    // blanks where the second has its "  4 frames,", so that the poses line up. The angle is 1
    // radian, 57.3 degrees, shown as 57.
    twoKeyFrames("0x4"); // A, then B four frames later
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text().left(13), QString(11, ' ') + " (");
    EXPECT_EQ(list->item(1, 0)->text().left(11), "  4 frames,");
    EXPECT_EQ(list->item(1, 0)->text(),
              QString::fromUtf8("  4 frames, ( 57\u00B0,  0\u00B0,2.0,  0)"));
    // The Delete key removes the selected rows.
    panel->findChild<QPushButton*>("1002")->click();
    list->item(2, 0)->setSelected(true);
    KeyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(frame_->block().keyFrames.size(), 2u);

    // Record the view's pose as each frame begins.
    frame_->block().viewer.settings.rotationY = -2.0f;
    command(volrender::kCommandAnimate);
    ASSERT_EQ(frame_->task(), kTaskAnimation);
    std::vector<float> poses{frame_->block().viewer.settings.rotationY};
    std::int32_t done = 0;
    // The condition runs between rounds of the event loop and notes the pose whenever framesDone
    // has changed. Four frames give the starting pose plus four more; a count of five also shows
    // that no two frames finished within one round unnoticed.
    ASSERT_TRUE(waitFor([&] {
        if (frame_->block().result.framesDone != done) {
            done = frame_->block().result.framesDone;
            poses.push_back(frame_->block().viewer.settings.rotationY);
        }
        return frame_->task() == kTaskIdle;
    }));
    EXPECT_EQ(done, 4);
    ASSERT_EQ(poses.size(), 5u);
    // Frame f lies at f / 4 of the way, giving 0, 0.25, 0.5 and 0.75 radian. B's own angle of 1.0
    // is not among the four frames, and the fifth pose, taken after the last one, is left
    // unchecked.
    for (int f = 0; f < 4; ++f)
        EXPECT_FLOAT_EQ(poses[std::size_t(f)], 0.25f * float(f)) << "s = " << 0.25 * f;
    EXPECT_FLOAT_EQ(frame_->block().viewer.settings.translationZ, -2.5f) << "-5 / zoom";
    const MM_IMAGE_HANDLE result = frame_->block().result.image;
    ASSERT_NE(result, 0u);
    EXPECT_EQ(MM_GetSize(result, 2), 4u);
    char name[256] = {};
    MM_GetName(result, name);
    EXPECT_NE(std::string(name).find(" Animation"), std::string::npos) << name;
    panel->findChild<QPushButton*>("1057")->click();
    EXPECT_EQ(shown_, result) << "Show offers the result to the host";
    // The stored planes are the frames rendered, differing as the view turns.
    std::vector<std::uint8_t> first(512 * 512), last(512 * 512);
    MM_VECTOR at{};
    ASSERT_EQ(MM_ReadBufferFromLeaf(result, at, first.data(), 512 * 512), 1);
    // Frames are stored along dimension 2, so plane 3 is the last of the four.
    at.Position[2] = 3;
    ASSERT_EQ(MM_ReadBufferFromLeaf(result, at, last.data(), 512 * 512), 1);
    EXPECT_NE(first, last);
    MM_STAMP stamp{};
    MM_GetStamp(result, &stamp, at);
    EXPECT_EQ(stamp.SpatialPosition[0], 3.0) << "the time stamp is the frame index";

    // Fewer than two key frames make no new result.
    panel->findChild<QPushButton*>("1003")->click();
    EXPECT_EQ(list->rowCount(), 0);
    command(volrender::kCommandAnimate);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    EXPECT_EQ(frame_->block().result.image, result);
    EXPECT_EQ(frame_->block().result.framesDone, 4);
}

// Time index 1 to 4 over two frames: the second frame lies at 2.5, which
// selects plane 3 of the sequence row.
TEST_F(Viewer3D, AnAnimationWalksTheTimePlanes) {
    loadStack();
    command(volrender::kCommandKeyFramePanel);
    auto* panel = frame_->keyFramePanel();
    auto* time = panel->findChild<QComboBox*>("1072");
    time->setCurrentIndex(1);
    emit time->activated(1);
    EXPECT_EQ(frame_->block().viewer.context.position.Position[3], 1u);
    ASSERT_TRUE(idle());
    panel->findChild<QPushButton*>("1002")->click();
    // Here activated is not emitted, yet the second key frame must hold index 4. If it kept the 1
    // chosen before, the frame in between would show plane 1 instead of 3.
    time->setCurrentIndex(4);
    panel->findChild<QLineEdit*>("1001")->setText("2");
    panel->findChild<QPushButton*>("1002")->click();
    command(volrender::kCommandAnimate);
    ASSERT_EQ(frame_->task(), kTaskAnimation);
    std::vector<std::uint32_t> planes{frame_->block().viewer.context.position.Position[3]};
    std::int32_t done = 0;
    ASSERT_TRUE(waitFor([&] {
        if (frame_->block().result.framesDone != done) {
            done = frame_->block().result.framesDone;
            planes.push_back(frame_->block().viewer.context.position.Position[3]);
        }
        return frame_->task() == kTaskIdle;
    }));
    // The starting plane and one entry after each of the two frames make three. Frame 1 lies
    // halfway, at 1 + (4 - 1) * 0.5 = 2.5; the entry after the last frame is not compared.
    ASSERT_EQ(planes.size(), 3u);
    EXPECT_EQ(planes[0], 1u);
    EXPECT_EQ(planes[1], 3u) << "2.5 rounds up";
    // The stored frames show their planes' values (background 10 + t).
    const MM_IMAGE_HANDLE result = frame_->block().result.image;
    std::vector<std::uint8_t> plane(512 * 512);
    MM_VECTOR at{};
    at.Position[2] = 1;
    ASSERT_EQ(MM_ReadBufferFromLeaf(result, at, plane.data(), 512 * 512), 1);
    // The brightest value names the plane: the block in z plane 5 is 240 at time 2, 245 at time 3
    // and 250 at time 4, so 245 shows that plane 3 was rendered and not just selected.
    EXPECT_EQ(*std::max_element(plane.begin(), plane.end()), 40 * 5 + 30 + 5 * 3);
}

TEST_F(Viewer3D, SnapshotsOfTwoChannelsAndOfSplitColour) {
    ASSERT_NE(open(), nullptr);
    // Two 16-bit channels along "Wavelength" (dimension 3) and "z".
    const MM_IMAGE_HANDLE two = create(Sizes({16, 12, 3, 2}), MM_16_BIT_GREY);
    Name(two, {"z", "Wavelength"});
    MM_SetName(two, "/data/cells.tif");
    MM_SetUnits(two, 3, "nm");
    for (std::uint32_t c = 0; c < 2; ++c) {
        MM_VECTOR at{};
        at.Position[3] = c;
        // The map for 16-bit data has 65536 entries and uses the upper byte of the value. The
        // snapshot is expected to hold the raw 16-bit numbers, not what this map makes of them.
        SetLook(two, at, GreyLut(), 65536);
        for (std::uint32_t z = 0; z < 3; ++z) {
            at.Position[2] = z;
            fill(two, std::vector<std::uint16_t>(16 * 12, std::uint16_t(1000 * (c + 1) + z)), at);
        }
    }
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(two)), 1);
    ASSERT_TRUE(idle());
    command(volrender::kCommandSnap);
    MM_IMAGE_HANDLE snap = frame_->block().result.image;
    ASSERT_NE(snap, 0u);
    EXPECT_EQ(MM_GetImageType(snap), MM_16_BIT_GREY);
    EXPECT_EQ(MM_GetSize(snap, 0), 512u);
    EXPECT_EQ(MM_GetSize(snap, 1), 512u);
    EXPECT_EQ(MM_GetSize(snap, 3), 2u);
    EXPECT_EQ(MM_GetSize(snap, 2), 1u);
    char text[256] = {};
    MM_GetDimName(snap, 3, text);
    EXPECT_STREQ(text, "Wavelength");
    MM_GetDimName(snap, 2, text);
    EXPECT_STREQ(text, "Time");
    MM_GetUnits(snap, 2, text);
    EXPECT_STREQ(text, "Frames");
    MM_GetUnits(snap, 3, text);
    EXPECT_STREQ(text, "nm");
    MM_GetName(snap, text);
    EXPECT_NE(std::string(text).find("cells 3D View"), std::string::npos) << text;
    // The centre shows channel 1's brightest plane (maximum intensity).
    std::vector<std::uint16_t> plane(512 * 512);
    MM_VECTOR at{};
    at.Position[3] = 1;
    ASSERT_EQ(MM_ReadBufferFromLeaf(snap, at, plane.data(), 512 * 512 * 2), 1);
    // Channel 1 holds 2000, 2001 and 2002 in its three z planes, so the maximum is 2002. The pixel
    // at the centre of the 512 x 512 output is certain to look through the volume.
    EXPECT_EQ(plane[256 * 512 + 256], 2002);

    // A 24-bit colour image split: three 8-bit channels in dimension 3.
    const MM_IMAGE_HANDLE colour = create(Sizes({10, 10, 2}), MM_24_BIT_COLOUR);
    Name(colour, {"z"});
    for (std::uint32_t z = 0; z < 2; ++z) {
        MM_VECTOR p{};
        p.Position[2] = z;
        std::vector<std::uint8_t> bgr(10 * 10 * 3);
        for (std::size_t i = 0; i < bgr.size(); i += 3) {
            // The bytes are stored blue, green, red, but the split channels come out as Red,
            // Green, Blue. Channel c therefore reads 90 - 30 * c, that is 90, 60 and 30.
            bgr[i] = 30;
            bgr[i + 1] = 60;
            bgr[i + 2] = 90;
        }
        fill(colour, bgr, p);
    }
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(colour)), 1);
    ASSERT_TRUE(idle());
    command(volrender::kCommandOptions);
    frame_->renderOptions()->findChild<QCheckBox*>("1017")->click();
    ASSERT_TRUE(idle());
    command(volrender::kCommandSnap);
    snap = frame_->block().result.image;
    ASSERT_NE(snap, 0u);
    EXPECT_EQ(MM_GetImageType(snap), MM_8_BIT_GREY);
    EXPECT_EQ(MM_GetSize(snap, 3), 3u);
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int c = 0; c < 3; ++c) {
        MM_GetChannelName(snap, c, text);
        EXPECT_STREQ(text, names[c]);
        MM_VECTOR p{};
        p.Position[3] = std::uint32_t(c);
        RGBQUAD lut[256];
        MM_GetChannelLUT(snap, p, lut);
        // Each split channel carries a ramp in its own colour only, so entry 200 has 200 in one
        // part and 0 in the other two.
        EXPECT_EQ(lut[200].rgbRed, c == 0 ? 200 : 0);
        EXPECT_EQ(lut[200].rgbGreen, c == 1 ? 200 : 0);
        EXPECT_EQ(lut[200].rgbBlue, c == 2 ? 200 : 0);
        std::vector<std::uint8_t> bytes(512 * 512);
        ASSERT_EQ(MM_ReadBufferFromLeaf(snap, p, bytes.data(), 512 * 512), 1);
        EXPECT_EQ(bytes[256 * 512 + 256], 90 - 30 * c) << names[c];
    }
}

// A comment stored without its closing zero comes over with its text's
// length plus one; totals beyond 32 bits make no result.
TEST_F(Viewer3D, CommentsAndOversizedAnimationsAreHandledSafely) {
    loadStack();
    ASSERT_EQ(MM_WriteComment(image_, "no zero", 7), 1);
    command(volrender::kCommandSnap);
    const MM_IMAGE_HANDLE snap = frame_->block().result.image;
    ASSERT_NE(snap, 0u);
    EXPECT_EQ(MM_GetCommentSize(snap), 8u);
    char text[64] = {};
    ASSERT_NE(MM_ReadCommentExt(snap, text, sizeof text), nullptr);
    EXPECT_STREQ(text, "no zero");

    command(volrender::kCommandKeyFramePanel);
    auto* panel = frame_->keyFramePanel();
    // Each length alone is the largest signed 32-bit number, so the field accepts it. Three key
    // frames have two such gaps, together 4294967294, which no signed 32-bit count can hold. The
    // animation must not start, and the snapshot stays the current result.
    panel->findChild<QLineEdit*>("1001")->setText("0x7fffffff");
    for (int i = 0; i < 3; ++i)
        panel->findChild<QPushButton*>("1002")->click();
    command(volrender::kCommandAnimate);
    EXPECT_EQ(frame_->task(), kTaskIdle);
    EXPECT_EQ(frame_->block().result.image, snap) << "no new result";
}

TEST_F(Viewer3D, ASplitSnapshotOfSeveralColourChannelsIsRefused) {
    ASSERT_NE(open(), nullptr);
    const MM_IMAGE_HANDLE colour = create(Sizes({8, 8, 2, 2}), MM_24_BIT_COLOUR);
    Name(colour, {"z", "wave"});
    ASSERT_EQ(send(VRM_LOAD_3D, 0, LPARAM(colour)), 1);
    ASSERT_TRUE(idle());
    // The split is set directly instead of through the check box, so the result buffers have to be
    // made anew by hand before anything renders. The snapshot is then refused because a split uses
    // dimension 3 for Red, Green and Blue, and this image already has two channels there.
    frame_->block().viewer.split24 = 1;
    frame_->reallocateResult();
    ASSERT_TRUE(idle());
    platform::MessageBoxScript boxes;
    command(volrender::kCommandSnap);
    EXPECT_EQ(frame_->block().result.image, 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "3D Viewer");
}

TEST_F(Viewer3D, ThePositionEditorWrapsAndShowsWhatItSets) {
    loadStack();
    command(volrender::kCommandPosition);
    auto* editor = frame_->positionEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Position Editor");
    EXPECT_EQ(editor->size(), QSize(310, 134));
    EXPECT_TRUE(editor->Button1->isDefault());
    EXPECT_EQ(editor->Edit3->text(), "-5.0");
    // Edit1 sets rotationY, Edit2 rotationX and Edit3 the z translation. The click writes the
    // wrapped angle back, so 370 becomes 10 in the field as well as in the camera.
    editor->Edit1->setText("370");
    editor->Edit2->setText("-45");
    editor->Edit3->setText("-3.5");
    editor->Button1->click();
    EXPECT_EQ(editor->Edit1->text(), "10");
    EXPECT_EQ(editor->Edit2->text(), "-45");
    const volrender::CameraSettings& s = frame_->block().viewer.settings;
    // The settings hold radians while the fields show degrees; 57.29578 degrees make one radian,
    // so 10 becomes about 0.1745 and -45 about -0.7854.
    EXPECT_FLOAT_EQ(s.rotationY, float(10 / 57.29578));
    EXPECT_FLOAT_EQ(s.rotationX, float(-45 / 57.29578));
    EXPECT_FLOAT_EQ(s.translationZ, -3.5f);
    EXPECT_EQ(frame_->task(), kTaskRender);
    ASSERT_TRUE(idle());
}

} // namespace viewer3d_gui_test
