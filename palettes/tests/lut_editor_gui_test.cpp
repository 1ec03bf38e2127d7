// The LUT editor on the offscreen platform: presses at computed points, the
// commits and their notifications, Cancel and the close box, drawing.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <sstream>
#include <testsupport/testsupport.h>

#include "gui_fixture.h"
#include "platform/msgbox_script.h"

namespace lut_editor_gui_test {

// Drives the one shared editor window through real mouse events. The editor keeps its mode from
// one opening to the next, even across tests, so most tests end by putting it back into Display
// mode.
class LutEditor : public LutGui {
protected:
    Tfrm_LutEditor* open() {
        LUT_ShowLUTEditor(host.handle, image, &position);
        EXPECT_NE(frm_LutEditor, nullptr);
        EXPECT_TRUE(frm_LutEditor->isVisible());
        return frm_LutEditor;
    }
    // Positions are in form coordinates, the same ones that plot() reports. The release matters
    // too, because a press in Display mode shows details until the button goes up.
    void press(Tfrm_LutEditor* form, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(form, button, {}, at);
        QTest::mouseRelease(form, button, {}, at);
    }
    void edit(Tfrm_LutEditor* form) {
        // The editor may open in Edit mode if it was closed in it, so the button is clicked just
        // when a change is needed.
        if (form->mode() != Tfrm_LutEditor::Mode::Edit)
            QTest::mouseClick(form->cmd_Edit, Qt::LeftButton);
        ASSERT_EQ(form->mode(), Tfrm_LutEditor::Mode::Edit);
    }
    void leaveInDisplayMode(Tfrm_LutEditor* form) {
        // A hidden editor is left alone, since its buttons can't be used to change the mode.
        if (form->isVisible() && form->mode() == Tfrm_LutEditor::Mode::Edit)
            QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    }
};

TEST_F(LutEditor, ThreePressesGiveTwoJoinedPiecesAndColourChangeCommitsTwice) {
    Tfrm_LutEditor* form = open();
    edit(form);
    EXPECT_EQ(form->colour(), palettes::LutColour::Red);
    char name[257] = {};
    ASSERT_NE(MM_GetName(image, name), nullptr);
    EXPECT_EQ(form->windowTitle(), "Edit LUT for " + QString::fromLocal8Bit(name));
    const auto g = form->plot();
    const QPoint bottomLeft(g.left, g.bottom());
    // One third along and one quarter down puts the joint off the diagonal, so the two pieces have
    // different slopes and neither matches the grey ramp.
    const QPoint middle(g.left + g.width / 3, g.top + g.height / 4);
    // Above the top edge (within reach) and beyond the right edge: the top
    // right corner.
    const QPoint topRight(g.right() + 15, g.top - 15);
    for (const QPoint& at : {bottomLeft, middle, topRight})
        press(form, at);
    ASSERT_EQ(form->clickedPoints(), 3);
    // Presses collect points without touching the image. The table is written when the colour or
    // the mode changes.
    EXPECT_EQ(host.notifications(image), 0);

    QTest::mouseClick(form->cmd_green, Qt::LeftButton);
    EXPECT_EQ(form->colour(), palettes::LutColour::Green);
    EXPECT_EQ(form->clickedPoints(), 0);
    // The red commit and the green one, each written and announced.
    EXPECT_EQ(host.notifications(image), 2);

    // The outer points are known exactly: the bottom left corner is grey level 0 at output 0, and
    // the top right press is pulled to 255 at 255. The middle point goes through the plot's own
    // conversion from pixels.
    const int ga = 0, va = 0;
    const int gb = g.greyOfX(middle.x()), vb = g.levelOfY(middle.y());
    const int gc = 255, vc = 255;
    TARVINE_REQUIRE_TOOL(testsupport::python());
    // Python computes the expected red curve on its own with linear interpolation between the
    // three points. The 1e-9 added before truncation keeps a whole number that came out slightly
    // low, such as 41.9999999999, from dropping to 41.
    const auto r = testsupport::runPython(
        R"(
import sys, numpy as np
ga, va, gb, vb, gc, vc = map(int, sys.argv[1:])
out = np.arange(256, dtype=float)
out[ga:gb + 1] = np.interp(np.arange(ga, gb + 1), [ga, gb], [va, vb])
out[gb:gc + 1] = np.interp(np.arange(gb, gc + 1), [gb, gc], [vb, vc])
print(' '.join(str(int(np.trunc(v + 1e-9))) for v in out))
)",
        {std::to_string(ga), std::to_string(va), std::to_string(gb), std::to_string(vb),
         std::to_string(gc), std::to_string(vc)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream expected(r.out);
    const MM_LUT lut = channelLut();
    for (int i = 0; i < 256; ++i) {
        int want = 0;
        expected >> want;
        // A difference of one level is allowed for rounding. Green and blue must still be the grey
        // ramp, because the points were drawn while red was the current colour.
        ASSERT_NEAR(lut.Entry[i].rgbRed, want, 1) << i;
        ASSERT_EQ(lut.Entry[i].rgbGreen, i);
        ASSERT_EQ(lut.Entry[i].rgbBlue, i);
    }
    EXPECT_EQ(lut.Entry[0].rgbRed, 0);
    // The joint belongs to both pieces and must hit the pressed level exactly, while the last
    // entry may end one short of 255.
    EXPECT_EQ(lut.Entry[gb].rgbRed, vb);
    EXPECT_GE(lut.Entry[255].rgbRed, 254);
    leaveInDisplayMode(form);
}

TEST_F(LutEditor, PressesOutsideTheAcceptedRegionAreIgnored) {
    Tfrm_LutEditor* form = open();
    edit(form);
    const auto g = form->plot();
    const int midY = g.top + g.height / 2;
    // The first press left of the plot starts at its left edge.
    press(form, QPoint(g.left - 40, midY));
    ASSERT_EQ(form->clickedPoints(), 1);
    // The first test has a press 15 pixels outside the top and right edges accepted. At 21 pixels
    // above, right or below the press is dropped, so the count stays at 1.
    press(form, QPoint(g.left + 100, g.top - 21));      // too far above
    press(form, QPoint(g.right() + 21, midY));          // too far right
    press(form, QPoint(g.left + 100, g.bottom() + 21)); // too far below
    EXPECT_EQ(form->clickedPoints(), 1);
    press(form, QPoint(g.left + 100, midY));
    // Points must not go back along the grey axis. With the last one at left + 100, a press at
    // left + 99 is refused.
    press(form, QPoint(g.left + 99, midY)); // left of the last point
    EXPECT_EQ(form->clickedPoints(), 2);
    // A right press drops the collected points whatever its position is relative to the last one.
    press(form, QPoint(g.left + 100, midY), Qt::RightButton);
    EXPECT_EQ(form->clickedPoints(), 0);
    // A press at the same x as the last point is accepted, so 260 presses at one place would give
    // 260 points. The count stops at kMaxPoints instead.
    for (int i = 0; i < 260; ++i)
        press(form, QPoint(g.left + 10, midY));
    EXPECT_EQ(form->clickedPoints(), Tfrm_LutEditor::kMaxPoints);
    QTest::mouseClick(form->cmd_clear, Qt::LeftButton);
    EXPECT_EQ(form->clickedPoints(), 0);

    // Two points at one grey level change nothing.
    press(form, QPoint(g.left + 50, g.top));
    press(form, QPoint(g.left + 50, g.bottom()));
    // Clicking a colour button commits the two pending points. They share one x, so there is no
    // span of grey levels to interpolate over and the ramp stays as it was.
    QTest::mouseClick(form->cmd_red, Qt::LeftButton);
    EXPECT_TRUE(sameLut(channelLut(), palettes::greyLut()));
    leaveInDisplayMode(form);
}

TEST_F(LutEditor, CancelAndTheCloseBoxRestoreWhileOkKeeps) {
    Tfrm_LutEditor* form = open();
    edit(form);
    const auto g = form->plot();
    // Two points along the top edge make a flat line at level 255, so entry 100 of red changes
    // from 100 to 255 once the switch to Display mode commits it.
    press(form, QPoint(g.left, g.top));
    press(form, QPoint(g.right(), g.top));
    QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    EXPECT_EQ(form->mode(), Tfrm_LutEditor::Mode::Display);
    EXPECT_EQ(channelLut().Entry[100].rgbRed, 255);
    // The count is taken after the commit, so the difference shows that Cancel announces its
    // restored table exactly once.
    const int before = host.notifications(image);
    QTest::mouseClick(form->cmd_cancel, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(sameLut(channelLut(), palettes::greyLut()));
    EXPECT_EQ(host.notifications(image), before + 1);

    form = open();
    edit(form);
    press(form, QPoint(g.left, g.bottom()));
    press(form, QPoint(g.right(), g.bottom()));
    // The click on Blue commits the points drawn for red, which is why red is the channel that
    // falls to 0. Blue becomes the current colour and is still so when the editor opens again.
    QTest::mouseClick(form->cmd_blue, Qt::LeftButton);
    EXPECT_EQ(channelLut().Entry[100].rgbRed, 0);
    // This closes the window without OK, as the close box does, and the committed red line has to
    // be undone.
    form->close();
    EXPECT_TRUE(sameLut(channelLut(), palettes::greyLut()));

    // Opened again in the mode it was closed in.
    form = open();
    EXPECT_EQ(form->mode(), Tfrm_LutEditor::Mode::Edit);
    EXPECT_EQ(form->colour(), palettes::LutColour::Blue);
    // The current colour is now blue, so the flat line at level 0 clears blue and leaves red at
    // entry 100 with its grey value of 100.
    press(form, QPoint(g.left, g.bottom()));
    press(form, QPoint(g.right(), g.bottom()));
    QTest::mouseClick(form->cmd_disp, Qt::LeftButton);
    QTest::mouseClick(form->cmd_okay, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    const MM_LUT kept = channelLut();
    EXPECT_EQ(kept.Entry[100].rgbBlue, 0);
    EXPECT_EQ(kept.Entry[100].rgbRed, 100);
    form = open();
    // Cancel goes back to the table found at this opening, which is the one OK kept, and not to
    // the grey ramp from the start of the test.
    QTest::mouseClick(form->cmd_cancel, Qt::LeftButton);
    EXPECT_TRUE(sameLut(channelLut(), kept));
}

TEST_F(LutEditor, ButtonsOfEachModeSitWhereTheyShould) {
    Tfrm_LutEditor* form = open();
    EXPECT_EQ(form->size(), QSize(599, 470));
    EXPECT_EQ(form->pnl_control->height(), 41);
    // The two flags are the expected visibility in Display mode and in Edit mode.
    struct Button {
        QPushButton* button;
        const char* text;
        int left;
        bool display;
        bool edit;
    };
    // Some buttons share a place because they are not shown together: OK and Display at 88, Cancel
    // and Red at 168, Edit and Green at 248.
    const Button buttons[] = {
        {form->cmd_help, "Help", 8, true, true},        {form->cmd_okay, "OK", 88, true, false},
        {form->cmd_cancel, "Cancel", 168, true, false}, {form->cmd_Edit, "Edit", 248, true, false},
        {form->cmd_disp, "Display", 88, false, true},   {form->cmd_red, "Red", 168, false, true},
        {form->cmd_green, "Green", 248, false, true},   {form->cmd_blue, "Blue", 328, false, true},
        {form->cmd_clear, "Clear", 512, false, true},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->text(), b.text);
        // Positions are checked for hidden buttons too, so one pass in Display mode covers the
        // layout of both modes.
        EXPECT_EQ(b.button->x(), b.left) << b.text;
        EXPECT_EQ(b.button->isVisible(), b.display) << b.text;
    }
    EXPECT_TRUE(form->windowTitle().startsWith("Display of LUT for "));
    edit(form);
    for (const Button& b : buttons)
        EXPECT_EQ(b.button->isVisible(), b.edit) << b.text;
    leaveInDisplayMode(form);
}

TEST_F(LutEditor, HelpTellsHowTheMouseWorksInEachMode) {
    Tfrm_LutEditor* form = open();
    // The script takes the place of real message boxes, which would otherwise block the test, and
    // keeps what was shown in order.
    platform::MessageBoxScript script;
    QTest::mouseClick(form->cmd_help, Qt::LeftButton);
    edit(form);
    QTest::mouseClick(form->cmd_help, Qt::LeftButton);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Mouse control for LUT Display");
    EXPECT_EQ(shown[0].text, "Select EDIT button to edit image LUT.\n\nPress Left Mouse within "
                             "plot to view grey level details.");
    // The mask leaves just the icon bits, so the other flags of the box are not tested here.
    EXPECT_EQ(shown[0].flags & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(shown[0].owner, 0u);
    EXPECT_EQ(shown[1].caption, "Mouse control for LUT Edit");
    EXPECT_TRUE(shown[1].text.starts_with("Select DISP button to display all LUT colours."));
    EXPECT_TRUE(shown[1].text.ends_with(
        "\nPress Right Mouse to clear current changes.\n\nMove Mouse within plot to view grey "
        "level details."));
    leaveInDisplayMode(form);
}

// The colour of the canvas pixel as Python's image library reads it from
// the PNG we save.
TEST_F(LutEditor, DisplayModePngHasTheCurvesAtTheComputedPixels) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    ASSERT_EQ(MM_SetChannelLUT(image, position, palettes::builtinLut("Red")->Entry), 1);
    Tfrm_LutEditor* form = open();
    // The pixel checks hold for Display mode only, and the editor opens in the mode it was last
    // closed in, so this is confirmed before anything is drawn from it.
    ASSERT_EQ(form->mode(), Tfrm_LutEditor::Mode::Display);
    const auto g = form->plot();
    testsupport::TempDir dir;
    const std::string png = dir / "display.png";
    ASSERT_TRUE(form->canvas().save(QString::fromStdString(png), "PNG"));
    std::vector<std::string> args = {png};
    // Arguments and expected text grow together: each x and y pair added to args has one line in
    // expected. For entry 64 the script reads the pixel at level 64, which must be red, and the
    // one at level 0, which must be green.
    std::string expected;
    for (const int k : {20, 64, 128, 200, 250}) {
        // Red rises along the diagonal, green (drawn after blue) lies on
        // the bottom edge.
        args.push_back(std::to_string(g.xOfEntry(k)));
        args.push_back(std::to_string(g.yOfLevel(k)));
        expected += "255 0 0\n";
        args.push_back(std::to_string(g.xOfEntry(k)));
        args.push_back(std::to_string(g.yOfLevel(0)));
        expected += "0 255 0\n";
    }
    // The frame's top edge and a point inside the plot off every curve.
    args.push_back(std::to_string(g.left + g.width / 2));
    args.push_back(std::to_string(g.top));
    expected += "0 0 0\n";
    args.push_back(std::to_string(g.left + g.width / 4));
    args.push_back(std::to_string(g.top + 5));
    expected += "255 255 255\n";
    // The even arguments after the file name are x and the odd ones y. The size check makes sure
    // the saved canvas has the window's dimensions, so that form coordinates can be used as pixel
    // coordinates.
    const auto r = testsupport::runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
assert im.size == (599, 470), im.size
xs = list(map(int, sys.argv[2:]))
for x, y in zip(xs[0::2], xs[1::2]):
    print(*im.getpixel((x, y)))
)",
                                          args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    form->close();
}

TEST_F(LutEditor, AnImageOf4096ColoursDrawsOverTheFirstSixteenth) {
    ASSERT_EQ(MM_SetNumberOfColours(image, 4096), 1);
    Tfrm_LutEditor* form = open();
    const auto g = form->plot();
    const QImage& canvas = form->canvas();
    // The table has 256 entries and the axis now spans 4096 colours, so the curves take 256 / 4096
    // = 1/16 of the width. One more pixel is allowed for rounding.
    const int sixteenth = g.left + g.width / 16 + 1;
    // Counts the pixels that are neither white background nor black, from column x0 to x1
    // inclusive. The rows leave out the frame at the top and bottom.
    auto coloured = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) {
            for (int y = g.top + 1; y < g.bottom(); ++y) {
                const QColor c = canvas.pixelColor(x, y);
                n += c != Qt::white && c != Qt::black;
            }
        }
        return n;
    };
    EXPECT_GT(coloured(g.left + 1, sixteenth), 0);
    EXPECT_EQ(coloured(sixteenth + 1, g.right() - 1), 0);
    form->close();
}

TEST_F(LutEditor, DisplayPressShowsTheEntryUntilRelease) {
    Tfrm_LutEditor* form = open();
    const auto g = form->plot();
    // The control panel takes 41 of the 470 pixels of height, so the drawing area ends at row 429.
    // The strip examined below is rows 369 to 428, columns 0 to 249.
    const int areaBottom = 470 - 41;
    auto inked = [&] {
        int n = 0;
        for (int y = areaBottom - 60; y < areaBottom; ++y)
            for (int x = 0; x < 250; ++x)
                n += form->canvas().pixelColor(x, y) != Qt::white;
        return n;
    };
    // The strip may already hold some drawing, so the test compares counts and does not expect an
    // empty strip.
    const int before = inked();
    QTest::mousePress(form, Qt::LeftButton, {}, QPoint(g.left + 40, g.top + 40));
    EXPECT_GT(inked(), before);
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(g.left + 40, g.top + 40));
    EXPECT_EQ(inked(), before);
    form->close();
}

TEST_F(LutEditor, AnImageDeletedWhileOpenClosesTheEditorAtTheNextRedraw) {
    Tfrm_LutEditor* form = open();
    // The handle is kept apart because image is given a new value below, while the notification
    // check needs the old one.
    const MM_IMAGE_HANDLE gone = image;
    ASSERT_EQ(MM_DeleteImage(gone), 1);
    ASSERT_FALSE(MM_IsValidImageHandle(gone));
    // Switching to Edit mode makes the editor redraw, and there it finds that the handle is no
    // longer valid. It closes without announcing a change for the deleted image.
    QTest::mouseClick(form->cmd_Edit, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(host.notifications(gone), 0);
    // The fixture's image for the rest of the test run.
    image = MM_CreateImage(16, 8, MM_8_BIT_GREY, 1);
    ASSERT_NE(image, 0u);
    // The click on Edit may have changed the remembered mode before the window closed, so the
    // editor is opened once more on a valid image to set it back.
    form = open();
    leaveInDisplayMode(form);
}

} // namespace lut_editor_gui_test
