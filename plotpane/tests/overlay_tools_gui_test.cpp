// The overlay view's mouse tools driven offscreen: QTest mouse events on the
// widget for presses, drags and releases with Shift and Ctrl, direct handler
// calls for the tables; the rubber band of a shape in progress, saved as
// PNG, against numpy's model of the band; the region auto-map's calls.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/cursor.h"
#include "platform/window_handles.h"
#include "plotpane/ImageOverlayOptions.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "testsupport/testsupport.h"
#include "tonescale/tonescale.h"
#include "view_fixture.h"

namespace {

using View = TZQImageViewWithOverlay;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// A view that records the automatic mappings asked of it.
class RecordingView : public TZQImageViewWithOverlay {
public:
    bool AutoMapData(unsigned long image, MM_VECTOR position, bool force) override {
        // The region has to be read during the call, before the base class runs: once the mapping
        // is over, AreaRegion() is null again, as the auto-map test checks. A null entry stands
        // for a mapping without a region.
        regions.push_back(AreaRegion());
        return TZQImageViewWithOverlay::AutoMapData(image, position, force);
    }
    std::vector<HRGN> regions;
};

// Shared set-up for the tool tests: show() makes a view over a grey image, drag() and moveHeld()
// feed it mouse events, and points() reads back the object that came out.
class OverlayTools : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        // The menu hook set by a test refers to that test's local variables, so it must be gone
        // before another test can open the menu.
        plotpane::SetPointMenuAsk(nullptr);
        // Taking the recorded moves also empties the record, so the next test does not count moves
        // made here.
        platform::TakeCursorMoves();
        ViewTest::TearDown();
    }

    // With the default sizes the view and the image are both 64 by 64, so window and image
    // coordinates are the same and tests can compare them directly. The guard band and zoom test
    // passes other sizes to get scroll ranges.
    RecordingView& show(int viewSide = 64, std::uint32_t imageSide = 64) {
        auto& view = makeView<RecordingView>(viewSide, viewSide);
        // A flat 128 lets the band test find the drawn pixels as the ones that differ from 128.
        image_ = greyImage(imageSide, imageSide, [](auto, auto, auto) { return 128; });
        view.SetMMImage(long(image_));
        view.show();
        QApplication::processEvents();
        view.OnCloseRegion = [this](View*) { ++closed_; };
        return view;
    }

    TTarvineOverlayHandler& handler(View& view) { return *view.GetOverlayHandler(); }

    // Presses at from, visits the points in between, and makes a last held move to the end before
    // the release there. The keys go with each of these events, which the Ctrl cases rely on.
    static void drag(View& view, QPoint from, std::initializer_list<QPoint> through, QPoint to,
                     Qt::KeyboardModifiers keys = kNone) {
        QTest::mousePress(&view, Qt::LeftButton, keys, from);
        for (const QPoint& p : through)
            moveHeld(view, p, keys);
        moveHeld(view, to, keys);
        QTest::mouseRelease(&view, Qt::LeftButton, keys, to);
    }

    // A move with the left button held and the given keys (QTest's moves
    // carry no keys).
    static void moveHeld(View& view, QPoint at, Qt::KeyboardModifiers keys) {
        // A move event changes no button, so the button is NoButton while the held-buttons
        // argument carries the left one. sendEvent delivers at once, so the caller can read the
        // view's state directly afterwards.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(view.mapToGlobal(at)),
                          Qt::NoButton, Qt::LeftButton, keys);
        QApplication::sendEvent(&view, &event);
    }

    // Reads the points by index until GetPoint returns 0; the limit of 1000 ends the loop should
    // that not happen. The object must not be null.
    static std::vector<POINT> points(TTarvineOverlayObject* o) {
        std::vector<POINT> out;
        POINT p{};
        for (int i = 0; o->GetPoint(&p, i) != 0 && i < 1000; ++i)
            out.push_back(p);
        return out;
    }

    MM_IMAGE_HANDLE image_ = 0;
    // Counts OnCloseRegion calls, so a test can tell a finished object from a dropped or deleted
    // one.
    int closed_ = 0;
};

TEST_F(OverlayTools, ToolChoiceTheAutoZoomStepAndTheRegionMinimum) {
    View& view = show();
    std::vector<int> told;
    view.OnMouseSelectionChange = [&](ZQOverlayMouseSelection t) { told.push_back(t); };
    // The top bit switches auto zoom and the low seven bits name the tool, so 0x80 is the pointer
    // tool with auto zoom on.
    EXPECT_TRUE(view.SetMouseSelection(0x80));
    EXPECT_TRUE(view.GetAutoZoom());
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), 0.0);
    view.SetOverlayVisible(false);
    EXPECT_FALSE(view.SetMouseSelection(msLine));
    EXPECT_FALSE(view.GetAutoZoom()) << "the flag is followed even when the tool is refused";
    EXPECT_TRUE(view.SetMouseSelection(msZoom)) << "the zoom tools need no overlay";
    view.SetOverlayVisible(true);
    // The refused line tool is not in the list: the host hears of accepted choices.
    EXPECT_EQ(told, (std::vector<int>{msPointer, msZoom}));
    told.clear();
    for (int t = 0; t < 256; ++t) {
        const int tool = t & 0x7F;
        // Sixteen tools are known: 0 to 10, 20 to 23 and 40. The loop passes each of them once
        // without and once with the auto zoom bit, which makes the 32 calls checked below.
        const bool known = tool <= 10 || (tool >= 20 && tool <= 23) || tool == 40;
        EXPECT_EQ(view.SetMouseSelection(ZQOverlayMouseSelection(t)), known) << t;
    }
    EXPECT_EQ(told.size(), 2u * 16u);
    // The shared handlers keep each tool's own object type.
    view.SetMouseSelection(msScaleLine);
    EXPECT_EQ(view.FLineType, otScaleLine);
    view.SetMouseSelection(msStamp);
    EXPECT_EQ(view.FAreaType, otStamp);
    view.SetMouseSelection(msRectangle);
    EXPECT_EQ(view.FAreaType, otRectangle);

    // An accepted value returns the minimum it replaces; a refused one returns 0 and changes
    // nothing. So after 1 and 65 the first 5 still returns the starting value 2, and the second
    // returns 5.
    EXPECT_EQ(view.SetRegionMinimum(1), 0);
    EXPECT_EQ(view.SetRegionMinimum(65), 0);
    EXPECT_EQ(view.SetRegionMinimum(5), 2);
    EXPECT_EQ(view.SetRegionMinimum(5), 5);
}

// The read-out a live frame asks for on its own thread reaches the host on
// the view's thread.
TEST_F(OverlayTools, FrameThreadReadOutsArriveOnTheViewsThread) {
    View& view = show();
    std::vector<std::thread::id> threads;
    view.OnMouseMove = [&](View*, Qt::KeyboardModifiers, int, int) {
        threads.push_back(std::this_thread::get_id());
    };
    // The pointer is put over the view first, so that the read-out has a position to report.
    QCursor::setPos(view.mapToGlobal(QPoint(10, 10)));
    std::thread frame([&] { view.UpdatePixelString(); });
    // After the join the request has been made in full, so the empty list shows that the handler
    // was not called on the frame thread. processEvents then delivers what was queued for the
    // view's thread.
    frame.join();
    EXPECT_TRUE(threads.empty());
    QApplication::processEvents();
    for (const std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(OverlayTools, RectanglesDraggedEitherWayAndTheMinimum) {
    RecordingView& view = show();
    // The points below are given in window pixels and checked as image pixels, which holds only
    // while the image fills the view at its own size.
    ASSERT_EQ(view.DestRect.left, 0);
    ASSERT_EQ(view.DestRect.right, 64);
    ASSERT_TRUE(view.SetMouseSelectionToRectangle());
    drag(view, {40, 30}, {{30, 20}}, {10, 5});
    ASSERT_EQ(handler(view).RegionCount, 1);
    // The drag went up and to the left, from (40, 30) to (10, 5), yet the stored points are the
    // top-left and bottom-right corners.
    const auto made = points(handler(view).CurrentRegion);
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(made[0].x, 10);
    EXPECT_EQ(made[0].y, 5);
    EXPECT_EQ(made[1].x, 40);
    EXPECT_EQ(made[1].y, 30);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(view.FBandShape, -1);
    EXPECT_FALSE(view.FDrawing);
    // One pixel short of the minimum on either side: dropped.
    drag(view, {10, 40}, {}, {11, 60});
    // Both sides have to reach the minimum of 2: here the width is 20 but the height is 41 - 40 =
    // 1. A dropped shape raises no close event either.
    drag(view, {10, 40}, {}, {30, 41});
    EXPECT_EQ(handler(view).RegionCount, 1);
    EXPECT_EQ(closed_, 1);
    // Ellipses the same; the band shape says which.
    ASSERT_TRUE(view.SetMouseSelectionToEllipse());
    QTest::mousePress(&view, Qt::LeftButton, kNone, {5, 40});
    EXPECT_EQ(view.FBandShape, 2);
    QTest::mouseMove(&view, {25, 60});
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {25, 60});
    EXPECT_EQ(handler(view).RegionCount, 2);
    EXPECT_EQ(handler(view).CurrentRegion->GetOverlayType(), otEllipse);
}

TEST_F(OverlayTools, LinesTheirMinimumAndTheCtrlRule) {
    View& view = show();
    ASSERT_TRUE(view.SetMouseSelectionToLine());
    // One pixel along a single axis is too short for a line, while one pixel along both axes, as
    // in the next drag, is enough.
    drag(view, {10, 10}, {}, {11, 10});
    EXPECT_EQ(handler(view).RegionCount, 0);
    drag(view, {10, 10}, {}, {11, 11});
    ASSERT_EQ(handler(view).RegionCount, 1);
    EXPECT_EQ(closed_, 1);
    struct Case {
        QPoint to;
        POINT end;
    };
    // Ctrl keeps the longer of the two offsets and sets the other to zero. From (20, 20) to (25,
    // 40) the offsets are 5 and 20, so the end goes to (20, 40). On a tie, as in (35, 35), the
    // line becomes horizontal.
    for (const Case& c :
         {Case{{25, 40}, {20, 40}}, Case{{40, 25}, {40, 20}}, Case{{35, 35}, {35, 20}}}) {
        drag(view, {20, 20}, {}, c.to, Qt::ControlModifier);
        const auto p = points(handler(view).CurrentRegion);
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p[1].x, c.end.x) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(p[1].y, c.end.y) << c.to.x() << "," << c.to.y();
    }
    // Scale lines take the view's scale-line defaults.
    view.AnnotationDefaultsRecord.ScaleLine.OverlayColour = 0x00FF00;
    ASSERT_TRUE(view.SetMouseSelectionToScaleLine());
    drag(view, {5, 50}, {}, {30, 50});
    EXPECT_EQ(handler(view).CurrentRegion->GetOverlayType(), otScaleLine);
    EXPECT_EQ(handler(view).CurrentRegion->GetActualOverlayColour(), 0x00FF00u);
}

TEST_F(OverlayTools, PointsInsideTheImageOnly) {
    View& view = show();
    ASSERT_TRUE(view.SetMouseSelectionToPoint());
    // Column 64 is one past the last column of the image, and so outside the widget, which is why
    // the handler is called directly.
    view.PointMouseUp(Qt::LeftButton, kNone, 64, 10);
    view.PointMouseUp(Qt::RightButton, kNone, 10, 10);
    EXPECT_EQ(handler(view).RegionCount, 0);
    QTest::mouseClick(&view, Qt::LeftButton, kNone, {63, 10});
    ASSERT_EQ(handler(view).RegionCount, 1);
    EXPECT_EQ(handler(view).CurrentRegion->GetOverlayType(), otPoint);
    EXPECT_TRUE(view.DerivedFlag);
    EXPECT_EQ(closed_, 1);
    // The right-click rule: an object under the pointer, or the image.
    std::vector<std::string> events;
    view.OnRegionRightMouse = [&](View*, int x, int y) {
        events.push_back("region " + std::to_string(x) + "," + std::to_string(y));
    };
    view.OnImageRightMouse = [&](View*, int x, int y) {
        events.push_back("image " + std::to_string(x) + "," + std::to_string(y));
    };
    // The first click lands on the point made above and raises the region event, the second on
    // bare image. With the point tool a right click deletes nothing, unlike with the pointer tool,
    // so the count stays at 1.
    QTest::mouseClick(&view, Qt::RightButton, kNone, {63, 10});
    QTest::mouseClick(&view, Qt::RightButton, kNone, {20, 30});
    EXPECT_EQ(events, (std::vector<std::string>{"region 63,10", "image 20,30"}));
    EXPECT_EQ(handler(view).RegionCount, 1);
}

TEST_F(OverlayTools, PointerDeletesGrabsAndRefusesToolChangesMidDrag) {
    View& view = show();
    TTarvineOverlayHandler& h = handler(view);
    // Makes three rectangles side by side, with their left edges at 5, 20 and 35, each 10 wide and
    // 15 high.
    for (int i = 0; i < 3; ++i) {
        h.CreateRegion(nullptr, {5 + 15 * i, 5}, otRectangle, 64, 64, false);
        h.SetLastPoint(nullptr, {15 + 15 * i, 20}, false);
    }
    // Hover cursors from the hit table.
    QTest::mouseMove(&view, {10, 12});
    EXPECT_EQ(view.ToolCursor(), crHandPoint);
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&view, {5, 5});
    EXPECT_EQ(view.ToolCursor(), crSizeNWSE);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(&view, {50, 50});
    EXPECT_EQ(view.ToolCursor(), crArrow);

    // A grab refuses every tool change until released.
    QTest::mousePress(&view, Qt::LeftButton, kNone, {10, 12});
    ASSERT_TRUE(view.FDrawing);
    EXPECT_EQ(view.FPointerAction, 2);
    using Setter = bool (View::*)();
    // Even the setter of the pointer tool, which is already in use, is refused. A change here
    // would leave the drag without the handler that has to finish it.
    for (Setter s : {&View::SetMouseSelectionToPointer, &View::SetMouseSelectionToPoint,
                     &View::SetMouseSelectionToLine, &View::SetMouseSelectionToRectangle,
                     &View::SetMouseSelectionToEllipse, &View::SetMouseSelectionToPolygon,
                     &View::SetMouseSelectionToFreeHand, &View::SetMouseSelectionToZoom,
                     &View::SetMouseSelectionToPolyLine, &View::SetMouseSelectionToFreeHandPolyLine,
                     &View::SetMouseSelectionToZoomOut, &View::SetMouseSelectionToText,
                     &View::SetMouseSelectionToScaleBar, &View::SetMouseSelectionToScaleLine,
                     &View::SetMouseSelectionToStamp, &View::SetMouseSelectionToMovePointer})
        EXPECT_FALSE((view.*s)());
    int modified = 0;
    view.OnModifyRegion = [&](View*) { ++modified; };
    QTest::mouseMove(&view, {13, 15});
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {13, 15});
    // The host is told once for the whole drag. The grab moved by (3, 3), so the corner goes from
    // (5, 5) to (8, 8).
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(view.FDrawing);
    auto p = points(h.CurrentRegion);
    EXPECT_EQ(p[0].x, 8);
    EXPECT_EQ(p[0].y, 8);

    // Right clicks delete without a right-mouse event; Shift deletes all.
    QTest::mouseClick(&view, Qt::RightButton, kNone, {40, 12});
    EXPECT_EQ(h.RegionCount, 2);
    EXPECT_TRUE(view.DerivedFlag);
    // Shift deletes the rectangles that are not under the pointer too. DerivedFlag is still set
    // while objects remain and drops with the last one.
    QTest::mouseClick(&view, Qt::RightButton, Qt::ShiftModifier, {25, 12});
    EXPECT_EQ(h.RegionCount, 0);
    EXPECT_FALSE(view.DerivedFlag);
}

TEST_F(OverlayTools, MovePointerMovesARectanglePressedOnItsEdge) {
    View& view = show();
    TTarvineOverlayHandler& h = handler(view);
    h.CreateRegion(nullptr, {10, 10}, otRectangle, 64, 64, false);
    h.SetLastPoint(nullptr, {30, 30}, false);
    // The pointer tool resizes from the right edge...
    drag(view, {30, 20}, {}, {35, 20});
    auto p = points(h.CurrentRegion);
    EXPECT_EQ(p[0].x, 10);
    EXPECT_EQ(p[1].x, 35);
    // ...the move pointer moves the whole rectangle.
    ASSERT_TRUE(view.SetMouseSelectionToMovePointer());
    // The same press on the right edge would resize with the pointer tool. Here the drag by (5, 5)
    // shifts both corners, so the 25 by 20 size is kept.
    QTest::mousePress(&view, Qt::LeftButton, kNone, {35, 20});
    EXPECT_EQ(view.ToolCursor(), crHandPoint);
    QTest::mouseMove(&view, {40, 25});
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {40, 25});
    p = points(h.CurrentRegion);
    EXPECT_EQ(p[0].x, 15);
    EXPECT_EQ(p[0].y, 15);
    EXPECT_EQ(p[1].x, 40);
    EXPECT_EQ(p[1].y, 35);
}

TEST_F(OverlayTools, CtrlSnapsALineEndAndMovesThePointerBySeam) {
    View& view = show();
    TTarvineOverlayHandler& h = handler(view);
    h.CreateRegion(nullptr, {20, 10}, otLine, 64, 64, false);
    h.SetLastPoint(nullptr, {23, 40}, false);
    // Clears the moves recorded so far, so that the two counted below come from this drag.
    platform::TakeCursorMoves();
    QTest::mousePress(&view, Qt::LeftButton, kNone, {23, 40});
    ASSERT_TRUE(view.FDrawing);
    // The line starts at x 20. Both positions lie further off in y than in x, so Ctrl sets the
    // end's x back to 20, and the pointer is moved along with it.
    for (const QPoint at : {QPoint(25, 44), QPoint(28, 50)}) {
        moveHeld(view, at, Qt::ControlModifier);
        const auto p = points(h.CurrentRegion);
        EXPECT_EQ(p[1].x, 20) << "the end stands under the first";
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ControlModifier, {28, 50});
    const auto moves = platform::TakeCursorMoves();
    ASSERT_EQ(moves.size(), 2u);
    // Cursor moves are recorded in screen coordinates, so the view's origin is subtracted before
    // comparing.
    const QPoint origin = view.mapToGlobal(QPoint(0, 0));
    // The pointer jumps back onto the snapped end: x 25 - 5, then 28 - 8.
    EXPECT_EQ(moves[0].x - origin.x(), 20);
    EXPECT_EQ(moves[0].y - origin.y(), 44);
    EXPECT_EQ(moves[1].x - origin.x(), 20);
}

TEST_F(OverlayTools, ZoomClickCentresWithOneEventAndTheGuardBandScrolls) {
    View& view = show(128, 256);
    ASSERT_TRUE(view.SetMouseSelectionToZoom());
    int zooms = 0;
    view.OnZoom = [&](TZQImageView*, long, long, long, long, long) { ++zooms; };
    const double before = view.GetArbitraryImageZoomFactor();
    // Window point of image pixel (100, 80) at the present scale.
    QPoint at(100, 80);
    {
        int x = at.x(), y = at.y();
        // Turns the window point into an image point in place. The equality shows that the view
        // starts unscrolled at scale 1, which the expected scroll positions below build on.
        view.TranslateImagePoint(&x, &y);
        ASSERT_EQ(x, 100);
        ASSERT_EQ(y, 80);
    }
    QTest::mouseClick(&view, Qt::LeftButton, kNone, at);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), before + 1.0);
    const long range = view.ImageScrollRangeX();
    // 256 minus the scroll range is the number of image pixels in sight. Half of that is taken
    // from the clicked pixel to put it in the centre, and the result is held to the scroll range,
    // since a pixel near the border cannot be centred.
    EXPECT_EQ(view.ImageScrollPosX(), std::clamp(100 - (256 - range) / 2, 0L, range));
    EXPECT_EQ(view.ImageScrollPosY(),
              std::clamp(80 - (256 - view.ImageScrollRangeY()) / 2, 0L, view.ImageScrollRangeY()));

    // Guard band at scale sqrt(2): 30 window pixels right of the inner edge
    // of the band scroll by trunc(30 / s) image pixels.
    view.SetArbitraryImageZoomFactor(1.0);
    view.SetImageScrollPosX(0);
    view.SetImageScrollPosY(0);
    const double s = std::pow(std::sqrt(2.0), view.GetArbitraryImageZoomFactor());
    // One zoom step is a factor of sqrt(2), so 30 window pixels are 21.2 image pixels and truncate
    // to 21.
    ASSERT_EQ(long(30 / s), 21);
    const RECT d = view.DestRect;
    const int w = d.right - d.left, h = d.bottom - d.top;
    int gx = d.right - w / 10 + 30, gy = d.top + h / 2;
    EXPECT_EQ(view.IsInGuardRegion(&gx, &gy), 0) << "off by default";
    view.GuardRegionEnabled = true;
    int x = d.right - w / 10 + 30, y = d.top + h / 2;
    // IsInGuardRegion writes through its pointers, so the test keeps the unchanged position in x
    // and y and hands over copies.
    gx = x;
    gy = y;
    // 4 stands for the right side, and the x handed in is pulled back to the inner edge of the
    // band, a tenth of the width from the right.
    EXPECT_EQ(view.IsInGuardRegion(&gx, &gy), 4);
    EXPECT_EQ(gx, d.right - w / 10);
    platform::TakeCursorMoves();
    ASSERT_TRUE(view.SetMouseSelectionToRectangle());
    QTest::mousePress(&view, Qt::LeftButton, kNone, {d.left + w / 2, y});
    QTest::mouseMove(&view, {x, y});
    EXPECT_EQ(view.ImageScrollPosX(), std::min(long(30 / s), view.ImageScrollRangeX()));
    const auto moves = platform::TakeCursorMoves();
    // After the scroll the pointer is moved left by the scrolled distance in window pixels, 21 *
    // 1.414 = 29.7, so that it stays over the same image pixel. Without that it would remain in
    // the band and the next move would scroll again.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x - view.mapToGlobal(QPoint(0, 0)).x(),
              int(-view.ImageScrollPosX() * s + x));
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {x, y});
}

TEST_F(OverlayTools, PolygonsCloseDeleteAndThePointMenu) {
    RecordingView& view = show();
    TTarvineOverlayHandler& h = handler(view);
    ASSERT_TRUE(view.SetMouseSelectionToPolygon());
    // One point and a right click: deleted.
    QTest::mouseClick(&view, Qt::LeftButton, kNone, {10, 10});
    // The right click ends the shape and adds no point. With a single point there is nothing to
    // close, so the object is deleted and no close event follows.
    QTest::mouseClick(&view, Qt::RightButton, kNone, {10, 10});
    EXPECT_EQ(h.RegionCount, 0);
    EXPECT_EQ(closed_, 0);
    // Three points and a right click: closed.
    for (const QPoint p : {QPoint(10, 10), QPoint(40, 10), QPoint(25, 40)})
        QTest::mouseClick(&view, Qt::LeftButton, kNone, p);
    EXPECT_EQ(view.FPolygonPointCount, 3);
    EXPECT_EQ(view.FBandShape, 0);
    QTest::mouseClick(&view, Qt::RightButton, kNone, {25, 40});
    EXPECT_EQ(h.RegionCount, 1);
    EXPECT_EQ(points(h.CurrentRegion).size(), 3u);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(view.FPolygonPointCount, 0);
    EXPECT_FALSE(view.FDrawing);

    // The point menu: undo, cancel and dismissing leave the shape open.
    view.ShowPointMenu = 1;
    // One answer for each right click below, in order; 0 is what dismissing the menu returns.
    std::vector<int> answers{pmUndoLastPoint, pmCancel, 0, pmClose};
    std::vector<std::vector<std::pair<int, std::string>>> shown;
    // Takes the place of the menu: it records the items offered and returns the next answer. The
    // answers are held by reference, so they can be refilled later, and there must be one left for
    // each menu opened.
    plotpane::SetPointMenuAsk([&](const auto& items, POINT) {
        shown.push_back(items);
        const int id = answers.front();
        answers.erase(answers.begin());
        return id;
    });
    ASSERT_TRUE(view.SetMouseSelectionToPolyLine());
    for (const QPoint p : {QPoint(5, 50), QPoint(20, 55), QPoint(30, 60)})
        QTest::mouseClick(&view, Qt::LeftButton, kNone, p);
    QTest::mouseClick(&view, Qt::RightButton, kNone, {30, 60});
    EXPECT_EQ(points(h.CurrentRegion).size(), 2u);
    // After the undo the band starts from the last point still there, (20, 55), so the next
    // segment is drawn from the right place.
    EXPECT_EQ(view.FBand.left, 20);
    EXPECT_EQ(view.FBand.top, 55);
    // Undo leaves this counter at 3 although the object has two points, so it cannot be read as
    // the object's size.
    EXPECT_EQ(view.FPolygonPointCount, 3);
    QTest::mouseClick(&view, Qt::RightButton, kNone, {30, 60});
    QTest::mouseClick(&view, Qt::RightButton, kNone, {30, 60});
    EXPECT_TRUE(view.FDrawing);
    // A further click shows that the polyline is still open after cancelling and dismissing: it
    // goes back from two points to three.
    QTest::mouseClick(&view, Qt::LeftButton, kNone, {40, 58});
    EXPECT_EQ(points(h.CurrentRegion).size(), 3u);
    view.regions.clear();
    QTest::mouseClick(&view, Qt::RightButton, kNone, {40, 58});
    EXPECT_EQ(closed_, 2);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0][1].second, "Complete Polyline");
    EXPECT_EQ(shown[0][3].second, "Delete the polyline");
    EXPECT_EQ(shown[0][0].second, "Undo last point");
    EXPECT_EQ(shown[0][5].second, "Cancel");
    EXPECT_EQ(shown[0][2].first, 0) << "a separator before delete";

    // Captions follow the freehand tool in use.
    answers = {pmDelete};
    ASSERT_TRUE(view.SetMouseSelectionToFreeHandPolyLine());
    QTest::mouseClick(&view, Qt::LeftButton, kNone, {5, 5});
    QTest::mouseClick(&view, Qt::RightButton, kNone, {5, 5});
    EXPECT_EQ(shown.back()[1].second, "Complete Freehand line");
    EXPECT_EQ(shown.back()[3].second, "Delete the freehand line");
    // The polygon and the polyline remain; the freehand line was deleted through the menu.
    EXPECT_EQ(h.RegionCount, 2);
}

TEST_F(OverlayTools, FreehandAddsOnePointPerNewPixel) {
    View& view = show();
    ASSERT_TRUE(view.SetMouseSelectionToFreeHand());
    QTest::mousePress(&view, Qt::LeftButton, kNone, {10, 10});
    // Moves within the same pixel add nothing, so (10, 10), (11, 10), (12, 11) and (14, 15) are
    // kept. The jump from (12, 11) to (14, 15) adds one point and no pixels in between.
    for (const QPoint p : {QPoint(10, 10), QPoint(11, 10), QPoint(11, 10), QPoint(12, 11),
                           QPoint(12, 11), QPoint(14, 15)})
        QTest::mouseMove(&view, p);
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {14, 15});
    EXPECT_FALSE(view.FDrawing);
    const auto p = points(handler(view).CurrentRegion);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1].x, 11);
    EXPECT_EQ(p[3].y, 15);
    EXPECT_EQ(view.FPolygonPointCount, 4);
    // Moves with the button up only move the band.
    QTest::mouseMove(&view, {30, 30});
    EXPECT_EQ(points(handler(view).CurrentRegion).size(), 4u);
    EXPECT_EQ(view.FBand.right, 30);
}

TEST_F(OverlayTools, AnnotationsTakeTheViewsDefaultsWithoutTheOptionsForm) {
    View& view = show();
    TTarvineOverlayHandler& h = handler(view);
    std::vector<UINT> messages;
    platform::RegisterWindow(&view, [&](UINT m, WPARAM, LPARAM) {
        messages.push_back(m);
        return LRESULT(0);
    });
    ASSERT_EQ(view.ImageOverlayOptions(), nullptr);
    ASSERT_TRUE(view.SetMouseSelectionToText());
    QTest::mouseClick(&view, Qt::LeftButton, kNone, {10, 10});
    ASSERT_EQ(h.RegionCount, 1);
    EXPECT_EQ(h.CurrentRegion->GetOverlayType(), otText);
    EXPECT_EQ(closed_, 1);
    // Placing a text hands the mouse back to the pointer tool, so a second text would need the
    // tool chosen again.
    EXPECT_EQ(view.FToolMouseDown, &View::StandardPointerMouseDown);
    // The message is posted and not sent directly, so the events have to be processed before it
    // can be seen.
    QApplication::processEvents();
    EXPECT_EQ(messages, std::vector<UINT>{1140});

    // Scale bars: a default length under one pixel gives a tenth of the
    // image.
    ASSERT_EQ(MM_GetXres(image_), 1.0);
    // Orientation 1 lays the length along x and 0 along y. At a resolution of 1.0 the default
    // length of 0.5 is half a pixel, so a tenth of the 64 pixel image is used instead, 6 pixels.
    // That length is also written back as the new default, which is why both defaults are set
    // again in each round.
    for (const int orientation : {1, 0}) {
        view.AnnotationDefaultsRecord.ScaleBar.ScaleBarType = std::uint8_t(orientation);
        view.AnnotationDefaultsRecord.ScaleBar.ScaleBarWidth = 0.5;
        view.AnnotationDefaultsRecord.ScaleBar.ScaleBarHeight = 0.5;
        view.AnnotationDefaultsRecord.ScaleBar.OverlayColour = 0xFF0000;
        ASSERT_TRUE(view.SetMouseSelectionToScaleBar());
        QTest::mouseClick(&view, Qt::LeftButton, kNone, {20, 20});
        TTarvineOverlayObject* bar = h.CurrentRegion;
        ASSERT_EQ(bar->GetOverlayType(), otScaleBar);
        const auto p = points(bar);
        EXPECT_EQ(p[1].x - p[0].x, orientation == 1 ? 6 : 20) << orientation;
        EXPECT_EQ(p[1].y - p[0].y, orientation == 1 ? 20 : 6) << orientation;
        EXPECT_EQ(orientation == 1 ? view.AnnotationDefaultsRecord.ScaleBar.ScaleBarWidth
                                   : view.AnnotationDefaultsRecord.ScaleBar.ScaleBarHeight,
                  6.0);
        EXPECT_EQ(bar->ScaleBarType, orientation);
        EXPECT_EQ(bar->GetActualOverlayColour(), 0xFF0000u);
    }
    EXPECT_EQ(messages.size(), 1u);

    // The options form, once made, edits the view's own records.
    Tfrm_ImageOverlayOptions* form = view.ShowImageOverlayOptions(
        dir_.path().string() + "/", dir_.path().string() + "/", false, false);
    ASSERT_NE(form, nullptr);
    // The addresses are compared, not the values: the form works on the view's own records, so a
    // change made in it needs no copying back.
    EXPECT_EQ(&form->ScaleBarOptions(), &view.AnnotationDefaultsRecord.ScaleBar);
    EXPECT_EQ(&form->TextOptions(), &view.AnnotationDefaultsRecord.Text);

    // A pointer drag of a scale bar ending with OnModifyRegion: its length
    // becomes the default when it changed by more than a pixel.
    int modified = 0;
    view.OnModifyRegion = [&](View*) { ++modified; };
    TTarvineOverlayObject* bar = h.CurrentRegion;
    const auto before = points(bar);
    // With the default at 0.0 the new length differs from it by far more than a pixel. The type is
    // set to 1 because this bar came from the round with orientation 0, and its width is to count
    // as its length.
    view.AnnotationDefaultsRecord.ScaleBar.ScaleBarWidth = 0.0;
    bar->ScaleBarType = 1;
    QTest::mousePress(&view, Qt::LeftButton, kNone, {before[1].x, before[1].y});
    moveHeld(view, {before[1].x + 10, before[1].y}, kNone);
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {before[1].x + 10, before[1].y});
    EXPECT_EQ(modified, 1);
    const auto after = points(bar);
    // The length counts both end pixels, hence the + 1: ends 30 apart give 31. At a resolution of
    // 1.0 the number of pixels is also the length in units.
    EXPECT_EQ(bar->ScaleBarWidth, double(after[1].x - after[0].x + 1));
    EXPECT_EQ(view.AnnotationDefaultsRecord.ScaleBar.ScaleBarWidth, bar->ScaleBarWidth);
}

TEST_F(OverlayTools, AreaObjectsAskTonescaleForTheRegionAutoMap) {
    RecordingView& view = show();
    // The tonescale settings live outside the view, so they are read here and put back at the end
    // for other tests.
    const int onMouseUp = TONESCALE_AutoMapOnRegionMouseUp();
    const int useRoi = TONESCALE_UseROIForAutoMap();
    for (const int both : {0, 1}) {
        TONESCALE_SetAutoMapOnRegionMouseUp(1);
        TONESCALE_SetROIForAutoMap(both);
        view.regions.clear();
        ASSERT_TRUE(view.SetMouseSelectionToRectangle());
        drag(view, {5, 5}, {}, {30, 30});
        ASSERT_TRUE(view.SetMouseSelectionToLine());
        drag(view, {5, 40}, {}, {30, 40});
        // With the region setting off, neither the rectangle nor the line asks for a mapping.
        if (both == 0) {
            EXPECT_TRUE(view.regions.empty());
            continue;
        }
        // The rectangle maps through its own region; the line asks nothing.
        ASSERT_EQ(view.regions.size(), 1u);
        EXPECT_NE(view.regions[0], HRGN(0));
        // The line is the current object here and encloses no area, so the update declines. The
        // null region shows that the rectangle's region was used for its own mapping and not left
        // behind.
        EXPECT_FALSE(view.UpdateMappingForRegionMouseUp());
        EXPECT_EQ(view.AreaRegion(), HRGN(0));
    }
    // A closed polygon maps through itself; a completed polyline does not.
    ASSERT_TRUE(view.SetMouseSelectionToPolygon());
    for (const QPoint p : {QPoint(40, 40), QPoint(60, 40), QPoint(50, 60)})
        QTest::mouseClick(&view, Qt::LeftButton, kNone, p);
    // Cleared just before the closing click, so that the single entry must come from closing the
    // polygon and not from placing its points.
    view.regions.clear();
    QTest::mouseClick(&view, Qt::RightButton, kNone, {50, 60});
    ASSERT_EQ(view.regions.size(), 1u);
    EXPECT_NE(view.regions[0], HRGN(0));
    ASSERT_TRUE(view.SetMouseSelectionToPolyLine());
    for (const QPoint p : {QPoint(5, 60), QPoint(20, 62)})
        QTest::mouseClick(&view, Qt::LeftButton, kNone, p);
    view.regions.clear();
    QTest::mouseClick(&view, Qt::RightButton, kNone, {20, 62});
    EXPECT_TRUE(view.regions.empty());
    TONESCALE_SetAutoMapOnRegionMouseUp(onMouseUp);
    TONESCALE_SetROIForAutoMap(useRoi);
}

// The band of a rectangle being drawn, inverted over the grey image, stands
// where numpy's model of FBand puts it.
TEST_F(OverlayTools, TheBandOfAShapeInProgressMatchesTheModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    View& view = show();
    ASSERT_TRUE(view.SetMouseSelectionToRectangle());
    QTest::mousePress(&view, Qt::LeftButton, kNone, {40, 30});
    // The button is still down when the picture is saved, because the release would finish the
    // rectangle and take its band away.
    QTest::mouseMove(&view, {12, 9});
    view.Render();
    const auto png = dir_.path() / "band.png";
    // PNG keeps the pixels exactly. That matters, as inverting grey 128 gives 127, a difference of
    // a single level.
    ASSERT_TRUE(
        view.WinStruct->BackSurface->image().save(QString::fromStdString(png.string()), "PNG"));
    QTest::mouseRelease(&view, Qt::LeftButton, kNone, {12, 9});
    std::ostringstream args;
    args << view.FBand.left << ' ' << view.FBand.top << ' ' << view.FBand.right << ' '
         << view.FBand.bottom;
    // The band is given in image pixels and the picture is in window pixels. The model subtracts
    // the source corner and adds the destination corner, which is enough at scale 1.
    const RECT d = view.DestRect, s = view.SourceRect;
    const auto r = testsupport::runPython(R"(
import sys
import numpy as np
from PIL import Image
l, t, r, b, dl, dt, sl, st = map(int, sys.argv[2:10])
out = np.asarray(Image.open(sys.argv[1]).convert('L')).astype(int)
x0, x1 = sorted((l, r)); y0, y1 = sorted((t, b))
x0, x1, y0, y1 = x0 - sl + dl, x1 - sl + dl, y0 - st + dt, y1 - st + dt
model = np.zeros(out.shape, bool)
# The band's outline takes in both corners.
model[y0, x0:x1 + 1] = model[y1, x0:x1 + 1] = True
model[y0:y1 + 1, x0] = model[y0:y1 + 1, x1] = True
band = out != 128
print(int(np.count_nonzero(band != model)), int(np.count_nonzero(band)))
)",
                                          {png.string(), std::to_string(40), std::to_string(30),
                                           std::to_string(12), std::to_string(9),
                                           std::to_string(d.left), std::to_string(d.top),
                                           std::to_string(s.left), std::to_string(s.top)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No pixel differs from the model. The outline is 29 wide (12 to 40) and 22 high (9 to 30),
    // which is 2 * 29 + 2 * 22 - 4 = 98 pixels with the corners counted once. The second number
    // keeps an empty picture from passing.
    EXPECT_EQ(r.out, "0 98\n") << " band " << args.str();
}

} // namespace
