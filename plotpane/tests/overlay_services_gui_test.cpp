// The overlay view's read-out on stored planes, the blinking of its overlay
// image and the user-defined zoom with its dialog answered through the seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "plotpane/EditZoomPercentage.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_fixture.h"

namespace {

using View = TZQImageViewWithOverlay;

class OverlayServices : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        plotpane::SetZoomEntryAsk(nullptr);
        ViewTest::TearDown();
    }

    View& show(MM_IMAGE_HANDLE image) {
        auto& view = makeView<View>(64, 64);
        view.SetMMImage(long(image));
        view.show();
        QApplication::processEvents();
        return view;
    }
};

TEST_F(OverlayServices, ReadOutOfTheStoredPixelAndTheExclusiveEdges) {
    const MM_IMAGE_HANDLE image = greyImage(64, 64, [](auto x, auto y, auto) { return x + 2 * y; });
    View& view = show(image);
    const RECT d = view.DestRect;
    ASSERT_LT(d.left, d.right);
    int px = d.left + 5, py = d.top + 9;
    int ix = px, iy = py;
    view.TranslateImagePoint(&ix, &iy);
    std::string text = "before";
    ASSERT_TRUE(view.GetPixelString(px, py, &text));
    EXPECT_EQ(text, "(X = " + std::to_string(ix) + ", Y = " + std::to_string(iy) +
                        ") Intensity = " + std::to_string(ix + 2 * iy));

    text = "kept";
    EXPECT_FALSE(view.GetPixelString(d.right, d.top, &text));
    EXPECT_FALSE(view.GetPixelString(d.left, d.bottom, &text));
    EXPECT_FALSE(view.GetPixelString(d.left - 1, d.top, &text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(view.GetPixelString(d.right - 1, d.bottom - 1, &text));

    view.SetMMImage(0);
    EXPECT_FALSE(view.GetPixelString(px, py, &text));
}

TEST_F(OverlayServices, ReadOutOfA16BitPlaneIsUnsigned) {
    const MM_IMAGE_HANDLE image = create(16, 16, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    write(image, plotpanetest::Raw(std::vector<std::uint16_t>(16 * 16, 40000)));
    View& view = show(image);
    std::string text;
    ASSERT_TRUE(view.GetPixelString(view.DestRect.left, view.DestRect.top, &text));
    EXPECT_EQ(text, "(X = 0, Y = 0) Intensity = 40000");
}

TEST_F(OverlayServices, BlinkingFlipsTheOverlayImageAtEachTick) {
    View& view = show(greyImage(32, 32, [](auto, auto, auto) { return 9; }));
    ASSERT_EQ(view.SetOverlayImageVisible(1), 0);
    EXPECT_EQ(view.GetOverlayImageVisible(), 1);
    view.WMTimer();
    EXPECT_EQ(view.GetOverlayImageVisible(), 0);
    view.WMTimer();
    EXPECT_EQ(view.GetOverlayImageVisible(), 1);

    EXPECT_EQ(view.OverlayImageToggleStart(10), 0);
    QTRY_COMPARE_WITH_TIMEOUT(view.GetOverlayImageVisible(), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(view.GetOverlayImageVisible(), 1, 5000);
    EXPECT_EQ(view.OverlayImageToggleStop(), 0);
    const int last = view.GetOverlayImageVisible();
    QTest::qWait(50);
    EXPECT_EQ(view.GetOverlayImageVisible(), last);

    View bare;
    EXPECT_EQ(bare.SetOverlayImageVisible(1), 1);
    EXPECT_EQ(bare.GetOverlayImageVisible(), 0);
}

TEST_F(OverlayServices, TheZoomLoopAsksAgainUntilAValidNumberAndZoomsOnce) {
    View& view = show(greyImage(64, 64, [](auto, auto, auto) { return 1; }));
    const long before = view.ImageZoomFactor();
    std::vector<QString> offered;
    QStringList answers = {"3201", "abc", "50"};
    QString prompt, caption;
    plotpane::SetZoomEntryAsk([&](TfrmEditZoomPercentage& dialog) {
        offered.push_back(dialog.editUserName->text());
        prompt = dialog.Label1->text();
        caption = dialog.windowTitle();
        dialog.show();
        dialog.editUserName->clear();
        QTest::keyClicks(dialog.editUserName, answers.takeFirst());
        QTest::mouseClick(dialog.OK, Qt::LeftButton);
        return dialog.result();
    });
    std::vector<long> zooms;
    view.OnZoom = [&](TZQImageView*, long percent, long, long, long, long) {
        zooms.push_back(percent);
    };
    view.UserDefinedZoom(&view);
    ASSERT_EQ(offered.size(), 3u);
    for (const QString& text : offered)
        EXPECT_EQ(text, QString::number(before));
    EXPECT_EQ(caption, "Edit Zoom");
    EXPECT_EQ(prompt, "Enter Zoom (3% to3200%)");
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_EQ(zooms[0], view.ImageZoomFactor());
    // 50 % is two steps of sqrt(2) down.
    EXPECT_DOUBLE_EQ(view.GetArbitraryImageZoomFactor(), -2.0);
    const long zoomed = view.ImageZoomFactor();

    // Cancel leaves the zoom as it was and raises nothing.
    plotpane::SetZoomEntryAsk([](TfrmEditZoomPercentage& dialog) {
        dialog.show();
        dialog.editUserName->setText("200");
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        return dialog.result();
    });
    view.UserDefinedZoom(&view);
    EXPECT_EQ(zooms.size(), 1u);
    EXPECT_EQ(view.ImageZoomFactor(), zoomed);
}

} // namespace
