// Live frames into an overlay view while its window thread creates, moves,
// selects and deletes regions. The frame's automatic mapping reads the
// levels inside the current area region (its box), so the mapped range of
// each frame tells which area the frame used. The frame: 8 x 6 cells of
// 8 x 6 pixels, cell (i, j) holding 10 + i + 8 j; a region on one cell maps
// about that value alone, no area maps the whole frame (10 .. 73, the
// frame's three-pixel margin left out).
//  - In lock step, a probe stops every frame once it has taken its area and
//    the window thread then changes the regions (moving or deleting the
//    current one frees the region the frame would have read): each frame's
//    levels must be those of the area that was current when it arrived.
//  - Free running, frames stream while the regions change; under the
//    sanitizers nothing may be read after it was freed, and every frame's
//    levels must be those of some area.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <random>
#include <semaphore>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "exact_auto_map.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "view_fixture.h"

namespace overlay_frames_gui_test {

using View = TZQImageViewWithOverlay;
using Levels = std::pair<double, double>;

constexpr std::uint32_t kWidth = 64, kHeight = 48;
constexpr int kCellWidth = 8, kCellHeight = 6;

int CellValue(int i, int j) {
    return 10 + i + 8 * j;
}

// The levels a frame is mapped to through the view's area: the range of
// the frame inside the box of the area's region (the last column and row
// of the plane left out), or, without an area, inside the frame less its
// three-pixel margin. The area is the one the window thread's own mapping
// takes (AreaRegion), read on the window thread.
Levels ExpectedLevels(View& view, const std::vector<std::uint8_t>& frame) {
    RECT box{3, 3, LONG(kWidth) - 3, LONG(kHeight) - 3};
    const HRGN area = view.AreaRegion();
    if (area != 0 && GetRgnBox(area, &box) != RGN_ERROR) {
        box.right = std::min<LONG>(box.right, kWidth - 1);
        box.bottom = std::min<LONG>(box.bottom, kHeight - 1);
    }
    int low = 255, high = 0;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x) {
            low = std::min<int>(low, frame[std::size_t(y) * kWidth + std::size_t(x)]);
            high = std::max<int>(high, frame[std::size_t(y) * kWidth + std::size_t(x)]);
        }
    return {low, high};
}

class OverlayFrames : public plotpanetest::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        overlay_ = &makeView<View>(80, 60);
        image_ = greyImage(kWidth, kHeight, [](auto x, auto y, auto) {
            return CellValue(int(x) / kCellWidth, int(y) / kCellHeight);
        });
        overlay_->SetMMImage(long(image_));
        ASSERT_TRUE(overlay_->SetAutoMapMode(true));
        frame_.resize(std::size_t(kWidth) * kHeight);
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                frame_[y * kWidth + x] =
                    std::uint8_t(CellValue(int(x) / kCellWidth, int(y) / kCellHeight));
    }
    void TearDown() override {
        plotpane::SetFrameAreaProbe(nullptr);
        overlay_->SetAutoMapMode(false);
        MM_DeleteImage(image_);
        ViewTest::TearDown();
    }

    TTarvineOverlayHandler& handler() { return *overlay_->GetOverlayHandler(); }

    // Shows one frame and answers the levels it was mapped to.
    Levels showFrame() {
        EXPECT_TRUE(overlay_->SetMMBits(frame_.data()));
        return {MM_GetMapMin(image_), MM_GetMapMax(image_)};
    }

    // One change of the regions, as the mouse tools and a host make them:
    // a new rectangle, ellipse or polygon on a cell, a line (no area), the
    // current object moved by a cell, another one selected, the current one
    // deleted, the selection removed, or all deleted.
    void change(std::mt19937& random) {
        TTarvineOverlayHandler& h = handler();
        platform::Surface* surface = overlay_->GetOverlay();
        const LONG x = LONG(kCellWidth * int(1 + random() % 6));
        const LONG y = LONG(kCellHeight * int(1 + random() % 6));
        const int w = int(kWidth), ht = int(kHeight);
        switch (h.RegionCount == 0 ? 0 : random() % 9) {
        case 0:
        case 1:
            h.CreateRegion(surface, {x, y}, otRectangle, w, ht, true);
            h.SetLastPoint(surface, {x + kCellWidth, y + kCellHeight}, true);
            break;
        case 2:
            h.CreateRegion(surface, {x, y}, otEllipse, w, ht, true);
            h.SetLastPoint(surface, {x + kCellWidth, y + kCellHeight}, true);
            break;
        case 3:
            h.CreateRegion(surface, {x + 1, y + 1}, otPolygon, w, ht, true);
            h.SetLastPoint(surface, {x + 6, y + 1}, true);
            h.AddPoint(surface, {x + 3, y + 5}, true);
            break;
        case 4:
            h.CreateRegion(surface, {x, y}, otLine, w, ht, true);
            h.SetLastPoint(surface, {x + 5, y + 5}, true);
            break;
        case 5: {
            // A whole cell to the right or left, within cells 1 to 6.
            RECT box{};
            if (h.CurrentRegion == nullptr)
                break;
            h.CurrentRegion->GetBoundingRect(&box);
            const LONG step = box.left / kCellWidth >= 5 ? kCellWidth : -kCellWidth;
            h.TranslatePoints(surface, {step, 0}, 0);
            break;
        }
        case 6: {
            const int index = int(random() % std::uint32_t(h.RegionCount));
            RECT box{};
            h.GetOverlayObject(index)->GetBoundingRect(&box);
            h.SelectRegion(surface, {(box.left + box.right) / 2, (box.top + box.bottom) / 2}, true);
            break;
        }
        case 7:
            if (h.CurrentRegion != nullptr)
                h.DeleteRegion(surface, h.CurrentRegion, true);
            else
                h.DeleteAllRegions(surface, w, ht);
            break;
        default:
            h.RemoveSelectionHighlight(surface);
            break;
        }
    }

    View* overlay_ = nullptr;
    MM_IMAGE_HANDLE image_ = 0;
    std::vector<std::uint8_t> frame_;
    // The levels of a frame are the range inside the area, untouched.
    plotpanetest::ExactAutoMap exact_;
};

TEST_F(OverlayFrames, EachFrameMapsThroughTheAreaCurrentWhenItArrived) {
    // Without regions, then on one: the model holds before any change.
    EXPECT_EQ(showFrame(), Levels(CellValue(0, 0), CellValue(7, 7)));
    handler().CreateRegion(overlay_->GetOverlay(), {16, 12}, otRectangle, 64, 48, true);
    handler().SetLastPoint(overlay_->GetOverlay(), {24, 18}, true);
    EXPECT_EQ(showFrame(), Levels(CellValue(2, 2), CellValue(2, 2)));

    constexpr int kFrames = 150;
    std::binary_semaphore arrived(0), changed(0);
    plotpane::SetFrameAreaProbe([&] {
        arrived.release();
        changed.acquire();
    });
    std::vector<Levels> got(kFrames);
    std::thread frames([&] {
        for (int i = 0; i < kFrames; ++i)
            got[std::size_t(i)] = showFrame();
    });
    std::vector<Levels> expected;
    std::mt19937 random(96);
    int contested = 0; // frames whose area the change replaced or freed
    for (int i = 0; i < kFrames; ++i) {
        arrived.acquire();
        expected.push_back(ExpectedLevels(*overlay_, frame_));
        change(random);
        contested += ExpectedLevels(*overlay_, frame_) != expected.back() ? 1 : 0;
        changed.release();
        if (i % 16 == 0)
            QApplication::processEvents();
    }
    frames.join();
    plotpane::SetFrameAreaProbe(nullptr);
    QApplication::processEvents();
    EXPECT_GT(contested, kFrames / 4);
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(got[std::size_t(i)], expected[std::size_t(i)]) << "frame " << i;
}

TEST_F(OverlayFrames, FramesStreamWhileTheRegionsChange) {
    // The whole frame, a cell, or a cell with the last column of the one
    // left of it (an ellipse's region reaches half a pixel beyond its box).
    std::set<Levels> possible{{CellValue(0, 0), CellValue(7, 7)}};
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) {
            possible.insert({CellValue(i, j), CellValue(i, j)});
            possible.insert({CellValue(i - 1, j), CellValue(i, j)});
        }
    std::atomic<bool> done{false};
    std::vector<Levels> got;
    std::thread frames([&] {
        for (int i = 0; i < 300 || !done; ++i)
            got.push_back(showFrame());
    });
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        change(random);
        if (i % 8 == 0)
            QApplication::processEvents();
    }
    done = true;
    frames.join();
    QApplication::processEvents();
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(possible.count(got[i]))
            << "frame " << i << ": " << got[i].first << " .. " << got[i].second;
}

} // namespace overlay_frames_gui_test
