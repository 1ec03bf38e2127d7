// The rotatable overlay view's tools driven offscreen through QTest mouse
// events: the 10-pixel minimum, the inverted rubber band, tool refusals,
// zoom clicks, hover selection, dragging the overlay square or the view,
// and the pixel read-out of each pixel type.
#include <gtest/gtest.h>

#include <QTest>

#include <cstring>

#include "plotpane/ZQRTImageViewWithOverlay.h"
#include "view_fixture.h"

namespace rt_overlay_tools_gui_test {

using RTView = TZQRTImageViewWithOverlay;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

class RtOverlayTools : public plotpanetest::ViewTest {
protected:
    // Zoom is an exponent of two, so 0 shows one window pixel for each image pixel. The view is
    // shown and the pending events are handled before a test sends mouse events or asks for window
    // points. The default image is smaller than the 200 by 160 window, while the larger ones
    // passed in have to scroll.
    RTView& show(std::uint32_t w = 100, std::uint32_t h = 80, long zoom = 0) {
        auto* v = new RTView;
        view_.reset(v);
        v->resize(200, 160);
        image_ = greyImage(w, h, [](auto x, auto, auto) { return x; });
        EXPECT_EQ(v->SetMMImage(long(image_)), 1);
        v->SetImageZoomFactor(zoom);
        v->show();
        QApplication::processEvents();
        v->OnCloseRegion = [this](RTView*) { ++closed_; };
        return *v;
    }

    // The window point of an image point.
    static QPoint at(const RTView& v, int x, int y) {
        // Factor 8 gives 256 window pixels for each image pixel, and a negative factor shrinks the
        // image.
        const double s = std::pow(2.0, double(v.ImageZoomFactor()));
        // The scroll offset is taken off in image pixels, and the margin is added in window
        // pixels. Both rectangles change with zoom and scrolling, so a point has to be computed
        // after those are set.
        return QPoint(int((x - v.SourceRect.left) * s) + v.DestRect.left,
                      int((y - v.SourceRect.top) * s) + v.DestRect.top);
    }

    // The view sees a single move, straight to the end point, and the release repeats that point.
    static void drag(RTView& v, QPoint from, QPoint to) {
        QTest::mousePress(&v, Qt::LeftButton, kNone, from);
        QTest::mouseMove(&v, to);
        QTest::mouseRelease(&v, Qt::LeftButton, kNone, to);
    }

    MM_IMAGE_HANDLE image_ = 0;
    int closed_ = 0;
};

TEST_F(RtOverlayTools, NinePixelsGiveNoRegionAndTenGiveOne) {
    RTView& v = show();
    TTarvineOverlayHandler& h = *v.GetOverlayHandler();
    ASSERT_TRUE(v.SetMouseSelectionToRectangle());
    QTest::mouseClick(&v, Qt::RightButton, kNone, at(v, 5, 5));
    EXPECT_FALSE(v.FDrawing) << "the right button starts nothing";
    // The band is 9 wide and 20 high, so one short side is enough to refuse the region, and the
    // close event stays away too.
    drag(v, at(v, 30, 30), at(v, 21, 50));
    EXPECT_EQ(h.RegionCount, 0);
    EXPECT_EQ(closed_, 0);
    // Exactly 10 by 10 is accepted. The drag runs leftwards from x 30 to 20, yet the points below
    // come out ordered, with the smaller coordinates in point 0.
    drag(v, at(v, 30, 30), at(v, 20, 40));
    ASSERT_EQ(h.RegionCount, 1);
    EXPECT_EQ(closed_, 1);
    POINT p0{}, p1{};
    h.CurrentRegion->GetPoint(&p0, 0);
    h.CurrentRegion->GetPoint(&p1, 1);
    EXPECT_EQ(p0.x, 20);
    EXPECT_EQ(p0.y, 30);
    EXPECT_EQ(p1.x, 30);
    EXPECT_EQ(p1.y, 40);
    EXPECT_TRUE(v.ShowOverlaySurface);
    // The finished region is drawn on the overlay surface in its colour.
    const QImage overlay = v.GetOverlay()->image().convertToFormat(QImage::Format_RGB32);
    // The left and top edges are red, while a point inside and one outside stay black: only the
    // outline is drawn. The top byte is FF because the converted format has no alpha.
    EXPECT_EQ(overlay.pixel(20, 35), 0xFFFF0000u);
    EXPECT_EQ(overlay.pixel(25, 30), 0xFFFF0000u);
    EXPECT_EQ(overlay.pixel(25, 35), 0xFF000000u);
    EXPECT_EQ(overlay.pixel(50, 35), 0xFF000000u);
    ASSERT_TRUE(v.SetMouseSelectionToEllipse());
    drag(v, at(v, 50, 10), at(v, 70, 30));
    EXPECT_EQ(h.CurrentRegion->GetOverlayType(), otEllipse);
}

TEST_F(RtOverlayTools, TheBandDrawnTwiceRestoresEveryByte) {
    RTView& v = show();
    platform::Surface* surface = v.GetOverlay();
    ASSERT_NE(surface, nullptr);
    // A deep copy, so drawing on the surface cannot change the reference.
    const QImage before = surface->image().copy();
    const RECT band{5, 6, 40, 30};
    // Each shape starts from the surface the one before restored, so a band that is not fully
    // removed would also spoil the later rounds.
    for (const int shape : {RTView::bsRectangle, RTView::bsEllipse, RTView::bsLine}) {
        v.DrawOverlayObject(&band, shape, false);
        EXPECT_NE(surface->image(), before) << shape;
        v.DrawOverlayObject(&band, shape, true);
        ASSERT_EQ(surface->image().sizeInBytes(), before.sizeInBytes());
        // Comparing bytes also covers the unused top byte of a pixel, which comparing images can
        // pass over. The size check before it keeps the comparison inside both buffers.
        EXPECT_EQ(std::memcmp(surface->image().constBits(), before.constBits(),
                              std::size_t(before.sizeInBytes())),
                  0)
            << shape;
    }
}

TEST_F(RtOverlayTools, PolygonsRefuseToolChangesUntilClosed) {
    RTView& v = show();
    ASSERT_TRUE(v.SetMouseSelectionToPolygon());
    // Each left click adds one corner, and the polygon stays open between clicks.
    for (const QPoint p : {at(v, 10, 10), at(v, 40, 10), at(v, 25, 40)})
        QTest::mouseClick(&v, Qt::LeftButton, kNone, p);
    EXPECT_EQ(v.FPolygonPointCount, 3);
    // While the polygon is open even the pointer tool is refused, since a change of tool would
    // leave a half-drawn region behind.
    EXPECT_FALSE(v.SetMouseSelectionToRectangle());
    EXPECT_FALSE(v.SetMouseSelectionToPointer());
    // The right button closes an open polygon, whereas with the rectangle tool it started nothing.
    QTest::mouseClick(&v, Qt::RightButton, kNone, at(v, 25, 40));
    EXPECT_EQ(closed_, 1);
    EXPECT_FALSE(v.FDrawing);
    v.SetOverlayVisible(false);
    // With the overlay hidden the drawing tool is refused, but the pointer is still accepted.
    EXPECT_FALSE(v.SetMouseSelectionToRectangle());
    EXPECT_TRUE(v.SetMouseSelectionToPointer());
}

TEST_F(RtOverlayTools, ZoomAtTheHighestExponentStillCentresOnce) {
    RTView& v = show(400, 400, 8);
    ASSERT_EQ(v.ImageZoomFactor(), 8);
    ASSERT_TRUE(v.SetMouseSelectionToZoom());
    int zooms = 0;
    v.OnZoom = [&](TZQRTImageView*, long, long, long, long, long) { ++zooms; };
    v.SetImageScrollPosX(200);
    v.SetImageScrollPosY(200);
    // Scrolling may report through OnZoom as well, so the count starts again just before the
    // click.
    zooms = 0;
    const QPoint p = at(v, 200, 200);
    QTest::mouseClick(&v, Qt::LeftButton, kNone, p);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(v.ImageZoomFactor(), 8);
    // The image is 400 pixels wide, so 400 less the scroll range is the part in view. Half of that
    // is taken off the clicked 200 to centre it, and the result is kept within the range. If the
    // range is 399, one pixel is in view and 200 - 1 / 2 stays 200.
    EXPECT_EQ(v.ImageScrollPosX(),
              std::clamp(200 - (400 - v.ImageScrollRangeX()) / 2, 0L, v.ImageScrollRangeX()));
}

TEST_F(RtOverlayTools, HoverSelectsAndTheGrabFollowsTheHitTable) {
    RTView& v = show();
    TTarvineOverlayHandler& h = *v.GetOverlayHandler();
    // The regions are made through the handler, without the mouse: the first spans 10 to 40 on
    // both axes, the second 60 to 90 across. The gap between them and the space below serve as
    // points off any region.
    h.CreateRegion(nullptr, {10, 10}, otRectangle, 100, 80, false);
    h.SetLastPoint(nullptr, {40, 40}, false);
    h.CreateRegion(nullptr, {60, 10}, otRectangle, 100, 80, false);
    h.SetLastPoint(nullptr, {90, 40}, false);
    QTest::mouseMove(&v, at(v, 20, 20));
    EXPECT_EQ(h.CurrentRegion->GetUniqueID(), 0) << "hovering selects";
    EXPECT_EQ(v.ToolCursor(), crHandPoint);
    QTest::mouseMove(&v, at(v, 50, 60));
    EXPECT_EQ(v.ToolCursor(), crSizeAll);
    EXPECT_EQ(h.CurrentRegion->GetUniqueID(), 0) << "the last selection stays";
    // The body moves the region; the right edge only that edge.
    drag(v, at(v, 20, 20), at(v, 25, 22));
    POINT p0{}, p1{};
    h.CurrentRegion->GetPoint(&p0, 0);
    EXPECT_EQ(p0.x, 15);
    EXPECT_EQ(p0.y, 12);
    // Right presses report window coordinates: on a region, on the overlay
    // square (none here), on the image.
    std::vector<std::string> events;
    v.OnRegionRightMouse = [&](RTView*, int x, int y) {
        events.push_back("region " + std::to_string(x) + "," + std::to_string(y));
    };
    v.OnImageRightMouse = [&](RTView*, int x, int y) {
        events.push_back("image " + std::to_string(x) + "," + std::to_string(y));
    };
    const QPoint onRegion = at(v, 70, 20), offRegion = at(v, 50, 60);
    QTest::mouseClick(&v, Qt::RightButton, kNone, onRegion);
    QTest::mouseClick(&v, Qt::RightButton, kNone, offRegion);
    // The strings are built from window points, unlike the plain mouse-move event, which reports
    // image coordinates.
    EXPECT_EQ(events,
              (std::vector<std::string>{
                  "region " + std::to_string(onRegion.x()) + "," + std::to_string(onRegion.y()),
                  "image " + std::to_string(offRegion.x()) + "," + std::to_string(offRegion.y())}));
    // Press, move and release are sent one by one so that the cursor can be read while the edge is
    // held. The press is on x 90, the second region's right edge; afterwards its left side is
    // still at 60 and only the right one has gone to 95.
    QTest::mousePress(&v, Qt::LeftButton, kNone, at(v, 90, 20));
    EXPECT_EQ(v.ToolCursor(), crSizeWE);
    QTest::mouseMove(&v, at(v, 95, 20));
    QTest::mouseRelease(&v, Qt::LeftButton, kNone, at(v, 95, 20));
    h.CurrentRegion->GetPoint(&p0, 0);
    h.CurrentRegion->GetPoint(&p1, 1);
    EXPECT_EQ(p0.x, 60);
    EXPECT_EQ(p1.x, 95);
}

TEST_F(RtOverlayTools, DraggingTheOverlaySquareOrTheView) {
    // Factor 1 makes the image 800 by 640 in a 200 by 160 window, so there is something to scroll.
    RTView& v = show(400, 320, 1);
    const MM_IMAGE_HANDLE overlay = greyImage(40, 40, [](auto, auto, auto) { return 200; });
    v.SetMMOverlayImage(long(overlay));
    ASSERT_GT(v.RotatedWidth, 0);
    v.SetTranslationX(20);
    v.SetTranslationY(20);
    v.SetImageScrollPosX(0);
    v.SetImageScrollPosY(0);
    const long tx = v.TranslationX(), ty = v.TranslationY();
    // The overlay's square has a side of 56 and the 40-pixel overlay sits 8 pixels inside it. The
    // grab at offset (5, 5) therefore hits no overlay pixel, which shows that the whole square is
    // the handle. The pointer moves 20 by 6 window pixels, and the translation changes by half of
    // that.
    drag(v, at(v, tx + 5, ty + 5), at(v, tx + 15, ty + 8));
    EXPECT_EQ(v.TranslationX(), tx + 10);
    EXPECT_EQ(v.TranslationY(), ty + 3);
    EXPECT_FALSE(v.FTranslating);
    ASSERT_GT(v.ImageScrollRangeX(), 0);
    v.SetImageScrollPosX(50);
    // The square now starts at x 30 and ends before 86, so x 150 misses it and the press takes
    // hold of the view.
    const QPoint from = at(v, 150, 60);
    QTest::mousePress(&v, Qt::LeftButton, kNone, from);
    EXPECT_TRUE(v.FScrolling);
    // Moving 20 window pixels to the left is 10 image pixels at factor 1, so the scroll position
    // goes from 50 to 60 and the overlay keeps its translation.
    QTest::mouseMove(&v, from - QPoint(20, 0));
    QTest::mouseRelease(&v, Qt::LeftButton, kNone, from - QPoint(20, 0));
    EXPECT_EQ(v.ImageScrollPosX(), 60) << "the grabbed point stays under the pointer";
    EXPECT_EQ(v.TranslationX(), tx + 10);
}

TEST_F(RtOverlayTools, ReadOutsOfEveryPixelType) {
    RTView& v = show();
    struct Case {
        std::int32_t type;
        std::string pixel;
        const char* text;
    };
    // The bytes are in memory order, low byte first. 23 F1 is 0xF123, of which the 12-bit type
    // keeps 0x123, or 291; 40 9C is 0x9C40, or 40000. The two 24-bit types read the same three
    // bytes in opposite orders. For 32-bit colour the call returns true but leaves the text alone.
    const Case cases[] = {
        {MM_12_BIT_GREY, std::string("\x23\xF1", 2), "(X = 3, Y = 2) Intensity = 291"},
        {MM_16_BIT_GREY, std::string("\x40\x9C", 2), "(X = 3, Y = 2) Intensity = 40000"},
        {MM_24_BIT_COLOUR, "\x0A\x14\x1E", "(X = 3, Y = 2) Intensity (RGB) = (30, 20, 10)"},
        {MM_24_BIT_REVCOLOUR, "\x0A\x14\x1E", "(X = 3, Y = 2) Intensity (RGB) = (10, 20, 30)"},
        {MM_32_BIT_COLOUR, "\x0A\x14\x1E\x00", "unchanged"},
        // Floats in the general text form: 15 significant digits, E notation.
        {MM_32_BIT_FLOAT, std::string("\xEC\x78\xAD\x60", 4),
         "(X = 3, Y = 2) Intensity = 1.00000002004088E20"},
        {MM_32_BIT_FLOAT, std::string("\xCD\xCC\xCC\x3D", 4),
         "(X = 3, Y = 2) Intensity = 0.100000001490116"},
    };
    for (const Case& c : cases) {
        const MM_IMAGE_HANDLE image = create(8, 6, c.type);
        std::string plane(MM_GetLeafSize(image), '\0');
        // Pixel (3, 2) in rows of 8 is pixel 19, so a two-byte pixel starts at byte 38. The rest
        // of the plane is zero, and a read at the wrong place would give another number.
        std::memcpy(&plane[(2 * 8 + 3) * c.pixel.size()], c.pixel.data(), c.pixel.size());
        write(image, plane);
        ASSERT_EQ(v.SetMMImage(long(image)), 1);
        // Set afresh for each case, so a call that writes nothing can be told from one that
        // writes.
        std::string text = "unchanged";
        EXPECT_TRUE(v.GetPixelString(at(v, 3, 2).x(), at(v, 3, 2).y(), &text)) << c.type;
        EXPECT_EQ(text, c.text);
        // The right edge of the draw rectangle is exclusive: its own x is already outside the
        // image.
        EXPECT_FALSE(v.GetPixelString(v.DestRect.right, v.DestRect.top, &text));
    }
    std::vector<POINT> moves;
    // Moves are reported in image pixels and only over the image, so the second move below, past
    // the right edge, adds nothing.
    v.OnMouseMove = [&](RTView*, Qt::KeyboardModifiers, int x, int y) {
        moves.push_back(POINT{x, y});
    };
    QTest::mouseMove(&v, at(v, 3, 2));
    QTest::mouseMove(&v, QPoint(v.DestRect.right + 2, v.DestRect.top));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 3);
    EXPECT_EQ(moves[0].y, 2);
}

} // namespace rt_overlay_tools_gui_test
