// The zoom entry dialog driven offscreen (its warning answered and recorded
// by MessageBoxScript) and the mapping view's zoom tool under QTest clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "platform/msgbox_script.h"
#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ZQMappingView.h"
#include "view_fixture.h"

namespace {

// Compared whole with the text of each recorded box, so line breaks and spacing count too. The
// percent sign is not in the list, which is why "150%" can be accepted.
const char* const kWarning = "Illegal characters present\n"
                             "\\ / : ; = * ? \" < > |\n"
                             " Windows Does not allow these characters";

// Each test gets a fresh dialog and message box script. The script is declared first, so it is in
// place before the dialog is built and outlives it.
class ZoomEntry : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_.SetCaption("Zoom");
        dialog_.SetPrompt("Enter Zoom (3% to3200%)");
        dialog_.show();
        QApplication::processEvents();
    }

    // Sends key events to the edit box, as a user would, after clearing what an earlier round
    // left. Unlike SetText, this changes only the box; the text GetText returns follows when OK is
    // clicked.
    void type(const QString& text) {
        dialog_.editUserName->clear();
        QTest::keyClicks(dialog_.editUserName, text);
    }

    platform::MessageBoxScript boxes_;
    TfrmEditZoomPercentage dialog_;
};

TEST_F(ZoomEntry, FormAndSetTextFillBothTheFieldAndTheEditBox) {
    // The global form pointer stays null because the fixture owns its dialog as a member.
    EXPECT_EQ(frmEditZoomPercentage, nullptr);
    EXPECT_EQ(dialog_.windowTitle(), "Zoom");
    EXPECT_EQ(dialog_.Label1->text(), "Enter Zoom (3% to3200%)");
    EXPECT_EQ(dialog_.focusWidget(), dialog_.editUserName);
    EXPECT_TRUE(dialog_.OK->isDefault());
    EXPECT_EQ(dialog_.editUserName->geometry(), QRect(8, 32, 205, 21));
    dialog_.SetText("100");
    EXPECT_EQ(dialog_.GetText(), "100");
    EXPECT_EQ(dialog_.editUserName->text(), "100");
}

TEST_F(ZoomEntry, OkAcceptsPercentAndEmptyTexts) {
    for (const QString& text : {QString("150%"), QString()}) {
        // An accepted OK hides the dialog, so each round has to show it again before typing.
        dialog_.show();
        type(text);
        QTest::mouseClick(dialog_.OK, Qt::LeftButton);
        EXPECT_EQ(dialog_.result(), TfrmEditZoomPercentage::mrOk) << text.toStdString();
        EXPECT_FALSE(dialog_.isVisible());
        EXPECT_EQ(dialog_.GetText(), text);
    }
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(ZoomEntry, EachForbiddenCharacterIsRefusedWithTheWarningAndTheDialogStays) {
    for (const char c : std::string("\\/:;=*?\"<>|")) {
        // A refused OK leaves the dialog open, so no new show is needed, but the result is reset
        // so that mrOk could only come from this round's click.
        dialog_.setResult(0);
        type(QString("1") + QLatin1Char(c) + "2");
        QTest::mouseClick(dialog_.OK, Qt::LeftButton);
        EXPECT_TRUE(dialog_.isVisible()) << c;
        EXPECT_NE(dialog_.result(), TfrmEditZoomPercentage::mrOk) << c;
    }
    const auto shown = boxes_.Shown();
    // One box for each of the eleven characters tried, so none was let through and none warned
    // twice.
    ASSERT_EQ(shown.size(), 11u);
    for (const auto& box : shown) {
        EXPECT_EQ(box.text, kWarning);
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_EQ(box.flags, 0x2030u);
    }
    EXPECT_EQ(boxes_.Unanswered(), 0);
}

// OK stores the typed text before it checks it, so a refused "1/2" is still what GetText returns
// after Cancel. Cancel itself neither stores nor checks: after SetText("7"), typing "a:b" and
// pressing Escape leaves "7" and adds no second warning.
TEST_F(ZoomEntry, CancelAfterARefusedOkKeepsTheRefusedTextAndNeverWarns) {
    type("1/2");
    QTest::mouseClick(dialog_.OK, Qt::LeftButton);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(dialog_.editUserName->text(), "1/2");
    QTest::mouseClick(dialog_.btnCancel, Qt::LeftButton);
    EXPECT_EQ(dialog_.result(), TfrmEditZoomPercentage::mrCancel);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_EQ(dialog_.GetText(), "1/2");

    dialog_.SetText("7");
    dialog_.show();
    type("a:b");
    QTest::keyClick(dialog_.editUserName, Qt::Key_Escape);
    EXPECT_EQ(dialog_.result(), TfrmEditZoomPercentage::mrCancel);
    EXPECT_EQ(dialog_.GetText(), "7");
    EXPECT_EQ(boxes_.Shown().size(), 1u);
}

// Shows a flat grey 256 x 256 image in a 128 x 128 mapping view. The pixel values do not matter
// here, only positions, zoom and scroll.
class MappingView : public plotpanetest::ViewTest {
protected:
    TZQMappingView& show() {
        auto& view = makeView<TZQMappingView>(128, 128);
        image_ = greyImage(256, 256, [](auto, auto, auto) { return 128; });
        view.SetMMImage(long(image_));
        view.show();
        QApplication::processEvents();
        // Counts the view's own zoom notices. Tests set the counter back to zero after preparing
        // zoom and scroll, so that only clicks are counted.
        view.OnZoom = [this](TZQImageView*, long, long, long, long, long) { ++zooms_; };
        return view;
    }

    // Maps a window point to an image pixel with the view's own translation, which overwrites its
    // arguments, hence the local copies. The answer depends on the current zoom and scroll, so
    // take it before a click that may change them.
    static POINT imagePoint(TZQMappingView& view, QPoint at) {
        int x = at.x(), y = at.y();
        view.TranslateImagePoint(&x, &y);
        return {x, y};
    }

    // One OnMappingZoom call, kept so that the checks can run after all clicks are done.
    struct Raised {
        int direction, x, y;
    };
    MM_IMAGE_HANDLE image_ = 0;
    int zooms_ = 0;
};

// With a listener that answers true, a click is only reported: left and middle give direction 1,
// right gives -1, and zoom, scroll and the OnZoom count stay as they were.
TEST_F(MappingView, TheMappingToolReportsThePixelAndDirectionAndLeavesTheZoom) {
    TZQMappingView& view = show();
    view.SetArbitraryImageZoomFactor(2.0);
    view.SetImageScrollPosX(10);
    view.SetImageScrollPosY(20);
    zooms_ = 0;
    ASSERT_TRUE(view.SetMouseSelectionToZoom());
    std::vector<Raised> raised;
    view.OnMappingZoom = [&](TZQMappingView* sender, int direction, int x, int y) {
        EXPECT_EQ(sender, &view);
        raised.push_back({direction, x, y});
        return true;
    };
    const QPoint at(50, 60);
    const POINT p = imagePoint(view, at);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseClick(&view, Qt::MiddleButton, Qt::NoModifier, at);
    ASSERT_EQ(raised.size(), 3u);
    EXPECT_EQ(raised[0].direction, 1);
    EXPECT_EQ(raised[1].direction, -1);
    EXPECT_EQ(raised[2].direction, 1);
    for (const Raised& r : raised) {
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
    }
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), 2.0);
    EXPECT_EQ(view.ImageScrollPosX(), 10);
    EXPECT_EQ(view.ImageScrollPosY(), 20);
    EXPECT_EQ(zooms_, 0);

    // Scrolled to the far corner at a small scale, a click past the image's
    // end is still reported, with its point off the image.
    view.SetArbitraryImageZoomFactor(-4.0);
    const QPoint corner(127, 127);
    const POINT off = imagePoint(view, corner);
    // At exponent -4 the scale is 1/4, so the image covers only 64 of the 128 window pixels and
    // the corner lies beyond it. The assertion guards that premise; the reported point must then
    // arrive unclamped.
    ASSERT_TRUE(off.x >= 256 || off.y >= 256) << off.x << "," << off.y;
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, corner);
    ASSERT_EQ(raised.size(), 4u);
    EXPECT_EQ(raised[3].x, off.x);
    EXPECT_EQ(raised[3].y, off.y);
}

TEST_F(MappingView, WithoutAListenerTheToolZoomsAndCentresTheClickedPixel) {
    TZQMappingView& view = show();
    view.SetArbitraryImageZoomFactor(2.0);
    view.SetImageScrollPosX(10);
    view.SetImageScrollPosY(20);
    zooms_ = 0;
    ASSERT_TRUE(view.SetMouseSelectionToZoom());
    const QPoint at(50, 60);
    // Taken before the click, while the old zoom and scroll still apply.
    const POINT p = imagePoint(view, at);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(zooms_, 1);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), 3.0);
    // Ranges are read after the click, at the new zoom. 256 - rx is the number of columns now
    // visible, so taking half of it from the clicked column centres that column, and the clamp
    // covers clicks near an edge. At exponent 3 about 45 columns show, so the position is the
    // clicked column less about 22.
    const long rx = view.ImageScrollRangeX(), ry = view.ImageScrollRangeY();
    EXPECT_EQ(view.ImageScrollPosX(), std::clamp(p.x - (256 - rx) / 2, 0L, rx));
    EXPECT_EQ(view.ImageScrollPosY(), std::clamp(p.y - (256 - ry) / 2, 0L, ry));
}

TEST_F(MappingView, TheMappingToolNeedsTheOverlayButTheNumberedChoiceDoesNot) {
    TZQMappingView& view = show();
    ASSERT_TRUE(view.SetMouseSelectionToPointer());
    view.SetOverlayVisible(false);
    EXPECT_FALSE(view.SetMouseSelectionToZoom());
    // The refused choice leaves the earlier pointer tool in place, rather than no tool.
    EXPECT_EQ(view.FToolMouseDown, &TZQImageViewWithOverlay::StandardPointerMouseDown);
    EXPECT_TRUE(view.SetMouseSelection(msZoom));
    EXPECT_EQ(view.FToolMouseDown, &TZQImageViewWithOverlay::ZoomMouseDown);

    view.SetOverlayVisible(true);
    ASSERT_TRUE(view.SetMouseSelectionToZoom());
    // Set by hand to stand for a drag in progress, which also makes the view refuse a change of
    // tool, even with the overlay visible.
    view.FDrawing = true;
    EXPECT_FALSE(view.SetMouseSelectionToZoom());
    view.FDrawing = false;
}

} // namespace
