#include "platform/gdi.h"
#include "platform/global_memory.h"
#include "platform/window_handles.h"
#include "regionkit/regionkit.h"

#include "mask_test_support.h"

#include <QWidget>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace rlepainttest {

using platform::GdiCall;

class RlePaint : public ::testing::Test {
protected:
    void SetUp() override {
        widget_.resize(100, 50);
        window_ = platform::RegisterWindow(&widget_);
        dc_ = platform::CreateRecordingDC();
    }
    void TearDown() override {
        DeleteDC(dc_);
        platform::UnregisterWindow(window_);
        for (std::uint32_t h : blocks_)
            GlobalFree(h);
    }
    std::uint32_t MaskOf(const std::vector<masktest::Outline>& outlines) {
        const std::uint32_t chain = masktest::ClosedChain(outlines);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        GlobalFree(chain);
        blocks_.push_back(mask);
        return mask;
    }
    std::uint32_t Values(const std::vector<double>& v) {
        const std::uint32_t h = GlobalAlloc(GHND, v.size() * sizeof(double));
        std::memcpy(GlobalLock(h), v.data(), v.size() * sizeof(double));
        GlobalUnlock(h);
        blocks_.push_back(h);
        return h;
    }

    QWidget widget_;
    HWND window_ = 0;
    HDC dc_ = 0;
    std::vector<std::uint32_t> blocks_;
};

// One move and one line per run, to the run's last pixel (which the line
// leaves out); 0 for a block that is no mask.
TEST_F(RlePaint, RunsAsLines) {
    const std::uint32_t mask =
        MaskOf({{{0, 0}, {3, 0}, {3, 2}, {0, 2}}, {{5, 1}, {6, 1}, {6, 2}, {5, 2}}});
    platform::StartGdiRecording();
    EXPECT_EQ(ROI_PaintRLE(dc_, mask), 1);
    std::vector<std::pair<std::string, std::vector<int>>> calls;
    for (const GdiCall& c : platform::StopGdiRecording())
        calls.emplace_back(c.name, c.args);
    const std::vector<std::pair<std::string, std::vector<int>>> want = {
        {"MoveToEx", {0, 0}}, {"LineTo", {2, 0}},   {"MoveToEx", {0, 1}},
        {"LineTo", {2, 1}},   {"MoveToEx", {5, 1}}, {"LineTo", {5, 1}}};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(ROI_PaintRLE(dc_, 0), 0);
}

// The values in false colour over the mask's box stretched to the window:
// a frame rectangle, then each pixel's cells in its colour.
TEST_F(RlePaint, ProfileColoursAndScales) {
    // Rows 3 and 4, columns 2 .. 5: box 4 x 2, scales 100 / 3 and 51 / 1.
    const std::uint32_t mask = MaskOf({{{2, 3}, {6, 3}, {6, 5}, {2, 5}}});
    const std::vector<double> values = {0, 1.9, 127, 128, 255, 256, -1, 300.5};
    const std::uint32_t block = Values(values);
    platform::StartGdiRecording();
    ROI_CALIBRATION unused{};
    EXPECT_EQ(ROI_PaintRLEProfile(window_, dc_, mask, block, &unused), 1);
    const auto calls = platform::StopGdiRecording();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "Rectangle");
    EXPECT_EQ(calls[0].args, (std::vector<int>{-1, -1, 102, 52}));
    // Cells of each colour, as (x, y) bounds.
    std::map<std::uint32_t, std::set<std::pair<int, int>>> cells;
    for (std::size_t i = 1; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].name, "SetPixel");
        cells[std::uint32_t(calls[i].args[2])].insert({calls[i].args[0], calls[i].args[1]});
    }
    const double xScale = 100.0 / 3, yScale = 51;
    std::map<std::uint32_t, std::set<std::pair<int, int>>> want;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto v = static_cast<std::int64_t>(values[k]);
        const COLORREF colour = RGB(std::uint8_t(v & 0xFF), std::uint8_t((v + 128) & 0xFF),
                                    std::uint8_t((256 - v) & 0xFF));
        const int rx = int(k % 4), ry = int(k / 4);
        for (int py = int(ry * yScale); py < (ry + 1) * yScale; ++py)
            for (int px = int(rx * xScale); px < (rx + 1) * xScale; ++px)
                want[colour].insert({px, py});
    }
    EXPECT_EQ(cells, want);
    // 0 and 256 share a colour, and so do 255 and -1: six colours.
    EXPECT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[RGB(0, 128, 0)].size(), 2u * 34 * 51);
    EXPECT_EQ(cells[RGB(1, 129, 255)].size(), 34u * 51);

    // A value block shorter than the mask, an unknown window, no mask.
    const std::uint32_t shortBlock = Values({1, 2, 3});
    platform::StartGdiRecording();
    EXPECT_EQ(ROI_PaintRLEProfile(window_, dc_, mask, shortBlock, &unused), 0);
    EXPECT_EQ(ROI_PaintRLEProfile(0, dc_, mask, block, &unused), 0);
    EXPECT_EQ(ROI_PaintRLEProfile(window_, dc_, 0, block, &unused), 0);
    EXPECT_EQ(ROI_PaintRLEProfile(window_, dc_, mask, 0, &unused), 0);
    EXPECT_TRUE(platform::StopGdiRecording().empty());
}

// Random mask and value blocks (counts that lie, runs anywhere, blocks
// shorter than the mask) drawn into a small window: each call gives 0 or
// 1 and reads nothing outside its blocks.
TEST_F(RlePaint, RandomBlocksStayInsideTheirBlocks) {
    widget_.resize(20, 10);
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> size(0, 120), coord(-40, 40), count(0, 200);
    int painted = 0;
    for (int i = 0; i < 150; ++i) {
        const std::size_t bytes = std::size_t(size(gen));
        const std::uint32_t mask = GlobalAlloc(GHND, bytes);
        blocks_.push_back(mask);
        if (auto* r = static_cast<std::int16_t*>(GlobalLock(mask))) {
            for (std::size_t k = 0; k < bytes / 2; ++k)
                r[k] = std::int16_t(coord(gen));
            if (bytes >= 8 && i % 2 == 0)
                r[1] = std::int16_t(bytes / 8 - 1);
            GlobalUnlock(mask);
        }
        std::vector<double> values(std::size_t(count(gen)));
        for (double& v : values)
            v = double(coord(gen)) * 37.25;
        const std::uint32_t block = values.empty() ? 0 : Values(values);
        ROI_CALIBRATION unused{};
        painted += ROI_PaintRLE(dc_, mask);
        painted += ROI_PaintRLEProfile(window_, dc_, mask, block, &unused);
    }
    EXPECT_GT(painted, 50);
}

} // namespace rlepainttest
