/*
 * Records the GDI calls made while a two-segment chain is painted, sorts them into moves and
 * lines, then paints the same block again once it has been overwritten.
 */
#include "platform/gdi.h"
#include "regionkit/regionkit.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace chain_paint_gui_test {

TEST(ChainPaint, DrawsTheFirstSegmentOneLinePerStep) {
    POINT first[] = {{5, 5}, {7, 5}, {7, 4}};
    POINT second[] = {{50, 50}, {60, 60}};
    std::uint32_t chain = ROI_CreateChainFromPoints(first, 3, 0);
    chain = ROI_AppendChainFromPoints(chain, second, 2, 1);
    ASSERT_NE(chain, 0u);
    const HDC dc = platform::CreateRecordingDC();
    platform::StartGdiRecording();
    EXPECT_EQ(ROI_PaintChain(dc, chain), 1);
    const auto calls = platform::StopGdiRecording();
    std::vector<std::vector<int>> moves, lines;
    // Any call but MoveToEx lands in lines, so an unexpected call fails the comparison as well.
    for (const auto& c : calls)
        (c.name == "MoveToEx" ? moves : lines).push_back(c.args);
    EXPECT_EQ(moves, (std::vector<std::vector<int>>{{5, 5}}));
    EXPECT_EQ(lines, (std::vector<std::vector<int>>{{6, 5}, {7, 5}, {7, 4}}));

    // A hostile block draws at most what it holds and gives 0.
    std::uint8_t* p = static_cast<std::uint8_t*>(GlobalLock(chain));
    // The fill covers the header too and leaves no end code 13.
    std::memset(p, 7, GlobalSize(chain));
    GlobalUnlock(chain);
    EXPECT_EQ(ROI_PaintChain(dc, chain), 0);
    EXPECT_EQ(ROI_PaintChain(dc, 0), 0);
    DeleteDC(dc);
    GlobalFree(chain);
}

} // namespace chain_paint_gui_test
