// The host's part in the guard band: a drag that reaches the band raises
// OnTranslateImage with the window point and the point held on the guard
// line; a host that moves its image corrects the point and answers true,
// and the view then carries the band's anchor along and moves the mouse
// pointer to the corrected point. Judged against the band's rule worked out
// here from the drawn rectangle.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <vector>

#include "platform/cursor.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_fixture.h"

namespace translate_image_gui_test {

using View = TZQImageViewWithOverlay;

struct Raised {
    int x, y, tx, ty;
};

class TranslateImage : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        platform::TakeCursorMoves();
        MM_DeleteImage(image_);
        ViewTest::TearDown();
    }

    // A 40 x 40 image at zoom exponent 1 in a 100 x 100 view: drawn 56 x 56
    // and centred, nothing to scroll, so only the host can move the image.
    View& show() {
        auto& view = makeView<View>(100, 100);
        image_ = greyImage(40, 40, [](auto x, auto, auto) { return x; });
        view.SetMMImage(long(image_));
        view.SetArbitraryImageZoomFactor(1.0);
        view.SetImageZoomFactor(view.ImageZoomFactor());
        view.OnTranslateImage = [this](View*, int* x, int* y, int tx, int ty) {
            raised_.push_back({*x, *y, tx, ty});
            if (!moveImage_)
                return false;
            *x = tx;
            *y = ty;
            return true;
        };
        return view;
    }

    // The image point of window point (x, y): scale sqrt(2), truncated.
    static POINT ImagePoint(const View& view, int x, int y) {
        const double s = std::sqrt(2.0);
        return POINT{LONG(double(x - view.DestRect.left) / s) + view.SourceRect.left,
                     LONG(double(y - view.DestRect.top) / s) + view.SourceRect.top};
    }

    MM_IMAGE_HANDLE image_ = 0;
    std::vector<Raised> raised_;
    bool moveImage_ = true;
};

TEST_F(TranslateImage, TheHostsMoveCarriesTheBandAndThePointer) {
    View& view = show();
    const RECT d = view.DestRect;
    ASSERT_EQ(view.ImageScrollRangeX(), 0);
    ASSERT_EQ(view.ImageScrollRangeY(), 0);
    // The guard line: the drawn rectangle less a tenth of its size.
    const int guardRight = d.right - (d.right - d.left) / 10;
    const int middle = (d.top + d.bottom) / 2;
    view.GuardRegionEnabled = true;
    ASSERT_TRUE(view.SetMouseSelectionToRectangle());

    struct Case {
        const char* what;
        bool enabled;
        bool hostMoves;
        int x;         // window x of the move, at the middle height
        bool raised;   // whether the host hears of it
        bool followed; // whether the view takes the host's point
    } cases[] = {
        {"beyond the line, host moves", true, true, guardRight + 3, true, true},
        {"beyond the line, host stays", true, false, guardRight + 3, true, false},
        {"one pixel beyond", true, true, guardRight + 1, false, false},
        {"guard band off", false, true, guardRight + 3, false, false},
    };
    for (const Case& c : cases) {
        view.GuardRegionEnabled = c.enabled;
        moveImage_ = c.hostMoves;
        raised_.clear();
        platform::TakeCursorMoves();
        const QPoint press(d.left + 12, middle - 10);
        view.MouseDown(Qt::LeftButton, Qt::NoModifier, press.x(), press.y());
        const POINT anchor = ImagePoint(view, press.x(), press.y());
        ASSERT_TRUE(view.FDrawing) << c.what;
        view.MouseMove(Qt::NoModifier, c.x, middle);

        ASSERT_EQ(raised_.size(), c.raised ? 1u : 0u) << c.what;
        if (c.raised) {
            EXPECT_EQ(raised_[0].x, c.x) << c.what;
            EXPECT_EQ(raised_[0].y, middle) << c.what;
            EXPECT_EQ(raised_[0].tx, guardRight) << c.what;
            EXPECT_EQ(raised_[0].ty, middle) << c.what;
        }
        const int endX = c.followed ? guardRight : c.x;
        const POINT end = ImagePoint(view, endX, middle);
        const POINT before = ImagePoint(view, c.x, middle);
        EXPECT_EQ(view.FBand.right, end.x) << c.what;
        EXPECT_EQ(view.FBand.bottom, end.y) << c.what;
        EXPECT_EQ(view.FBand.left, anchor.x + (end.x - before.x)) << c.what;
        EXPECT_EQ(view.FBand.top, anchor.y) << c.what;
        const auto moves = platform::TakeCursorMoves();
        if (c.followed) {
            ASSERT_EQ(moves.size(), 1u) << c.what;
            const QPoint screen = view.mapToGlobal(QPoint(guardRight, middle));
            EXPECT_EQ(moves[0].x, screen.x()) << c.what;
            EXPECT_EQ(moves[0].y, screen.y()) << c.what;
        } else {
            EXPECT_TRUE(moves.empty()) << c.what;
        }
        view.MouseUp(Qt::LeftButton, Qt::NoModifier, endX, middle);
    }
}

} // namespace translate_image_gui_test
