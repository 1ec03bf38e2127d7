// A host calling the tools' handlers by name gets what the tool's mouse
// messages give: the polyline and freehand polyline handlers draw as their
// polygon counterparts, the move pointer's release ends its drag, the zoom
// tools answer presses only, and the rotatable view's double click reaches
// its tool (which does nothing with it).
#include <gtest/gtest.h>

#include <QApplication>

#include "plotpane/ZQImageViewWithOverlay.h"
#include "plotpane/ZQRTImageViewWithOverlay.h"
#include "view_fixture.h"

namespace tool_handlers_gui_test {

using View = TZQImageViewWithOverlay;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

class ToolHandlers : public plotpanetest::ViewTest {
protected:
    void TearDown() override {
        MM_DeleteImage(image_);
        ViewTest::TearDown();
    }
    template <class V> V& show() {
        auto& view = makeView<V>(64, 64);
        image_ = greyImage(64, 64, [](auto x, auto, auto) { return x; });
        view.SetMMImage(long(image_));
        return view;
    }
    MM_IMAGE_HANDLE image_ = 0;
};

TEST_F(ToolHandlers, OverlayViewHandlersAnswerByName) {
    View& view = show<View>();
    TTarvineOverlayHandler& h = *view.GetOverlayHandler();

    // Polyline: points placed, the band following the pointer.
    ASSERT_TRUE(view.SetMouseSelectionToPolyLine());
    view.PolyLineMouseDown(Qt::LeftButton, kNone, 10, 10);
    view.PolyLineMouseMove(kNone, 30, 12);
    view.PolyLineMouseDown(Qt::LeftButton, kNone, 30, 12);
    view.PolyLineMouseMove(kNone, 40, 25);
    view.PolyLineMouseUp(Qt::LeftButton, kNone, 40, 25);
    view.PolyLineDblClick();
    EXPECT_EQ(view.FBand.left, 30);
    EXPECT_EQ(view.FBand.right, 40);
    EXPECT_EQ(view.FBand.bottom, 25);
    EXPECT_EQ(view.FPolygonPointCount, 2);
    view.PolyLineMouseDown(Qt::RightButton, kNone, 40, 25);
    EXPECT_EQ(h.CurrentRegion->GetOverlayType(), otPolyLine);
    EXPECT_FALSE(view.FDrawing);

    // Freehand polyline: a point per new pixel while held, none after the
    // release.
    ASSERT_TRUE(view.SetMouseSelectionToFreeHandPolyLine());
    view.FreeHandPolyLineMouseDown(Qt::LeftButton, kNone, 5, 40);
    view.FreeHandPolyLineMouseMove(kNone, 8, 44);
    view.FreeHandPolyLineMouseMove(kNone, 8, 44);
    EXPECT_EQ(view.FPolygonPointCount, 2);
    view.FreeHandPolyLineMouseUp(Qt::LeftButton, kNone, 8, 44);
    EXPECT_FALSE(view.FDrawing);
    view.FreeHandPolyLineMouseMove(kNone, 12, 50);
    view.FreeHandPolyLineDblClick();
    EXPECT_EQ(view.FPolygonPointCount, 2);
    view.FreeHandPolyLineMouseDown(Qt::RightButton, kNone, 12, 50);

    // Move pointer: its release ends the drag as the pointer's does.
    h.CreateRegion(view.GetOverlay(), {20, 20}, otRectangle, 64, 64, true);
    h.SetLastPoint(view.GetOverlay(), {40, 40}, true);
    ASSERT_TRUE(view.SetMouseSelectionToMovePointer());
    view.MovePointerMouseDown(Qt::LeftButton, kNone, 20, 30);
    EXPECT_TRUE(view.FDrawing);
    view.MovePointerMouseMove(kNone, 25, 30);
    view.MovePointerMouseUp(Qt::LeftButton, kNone, 25, 30);
    view.MovePointerDblClick();
    EXPECT_FALSE(view.FDrawing);
    EXPECT_EQ(view.ToolCursor(), crArrow);
    RECT box{};
    h.CurrentRegion->GetBoundingRect(&box);
    EXPECT_EQ(box.left, 25);

    // Zoom tools: moves, releases and double clicks change nothing.
    int zooms = 0;
    view.OnZoom = [&](TZQImageView*, long, long, long, long, long) { ++zooms; };
    const double exponent = view.GetArbitraryImageZoomFactor();
    for (bool out : {false, true}) {
        ASSERT_TRUE(out ? view.SetMouseSelectionToZoomOut() : view.SetMouseSelectionToZoom());
        if (out) {
            view.ZoomOutMouseMove(kNone, 30, 30);
            view.ZoomOutMouseUp(Qt::LeftButton, kNone, 30, 30);
            view.ZoomOutDblClick();
        } else {
            view.ZoomMouseMove(kNone, 30, 30);
            view.ZoomMouseUp(Qt::LeftButton, kNone, 30, 30);
            view.ZoomDblClick();
        }
        view.DblClick();
    }
    EXPECT_EQ(zooms, 0);
    EXPECT_EQ(view.GetArbitraryImageZoomFactor(), exponent);
}

TEST_F(ToolHandlers, RotatableViewDoubleClicksReachTheTool) {
    auto* v = new TZQRTImageViewWithOverlay;
    view_.reset(v);
    v->resize(100, 100);
    image_ = greyImage(64, 64, [](auto x, auto, auto) { return x; });
    ASSERT_EQ(v->SetMMImage(long(image_)), 1);
    ASSERT_TRUE(v->SetMouseSelectionToEllipse());
    v->EllipseMouseDown(Qt::LeftButton, kNone, v->DestRect.left + 5, v->DestRect.top + 5);
    EXPECT_TRUE(v->FDrawing);
    // A double click does nothing to the band in progress, with or without
    // an image.
    v->DblClick();
    v->EllipseDblClick();
    EXPECT_TRUE(v->FDrawing);
    EXPECT_EQ(v->FToolDblClick, &TZQRTImageViewWithOverlay::EllipseDblClick);
    v->EllipseMouseUp(Qt::LeftButton, kNone, 0, 0);
    EXPECT_FALSE(v->FDrawing);
    ASSERT_TRUE(v->SetMouseSelectionToPolygon());
    v->PolygonMouseDown(Qt::LeftButton, kNone, v->DestRect.left + 5, v->DestRect.top + 5);
    v->PolygonMouseUp(Qt::LeftButton, kNone, 0, 0);
    v->PolygonDblClick();
    EXPECT_EQ(v->FPolygonPointCount, 1);
    EXPECT_TRUE(v->FDrawing);
    ASSERT_TRUE(v->FToolDblClick != nullptr);
}

} // namespace tool_handlers_gui_test
