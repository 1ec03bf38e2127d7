#include "measure_support.h"

#include "platform/msgbox_script.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

namespace isotest {

using masktest::Outline;
using measuretest::BlockValues;
using measuretest::Numbers;
using measuretest::Plane;

Outline Rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

class IsoGrids : public measuretest::MeasureStore {
protected:
    std::vector<std::uint32_t> Cells(const ROI_ISODATA& d) {
        const auto v = BlockValues<std::uint16_t>(d.hData, std::size_t(d.x) * std::size_t(d.y));
        return {v.begin(), v.end()};
    }
    void Own(const ROI_ISOPLOT& p) {
        Owned(p.Small.hData);
        Owned(p.Large.hData);
    }
};

// Grid sizes for wide, square, flat, small, ring and star boxes (a side
// past the grid's limit brings the other down in proportion, a box smaller
// than the grid keeps its size), and every cell against a float64 numpy
// replica of the grid rule (the last pixel into a cell wins); a ring's hole
// stays 0; both grids carry the same statistics.
TEST_F(IsoGrids, SizesAndCellsEqualTheNumpyReplica) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const int w = 1010, h = 60;
    const MM_IMAGE_HANDLE image = Image(w, h, 1, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::mt19937 gen(3);
    std::vector<std::uint16_t> px(std::size_t(w) * h);
    for (auto& v : px)
        v = std::uint16_t(gen());
    const std::string raw = Fill(image, px, 1);
    struct Case {
        const char* name;
        std::vector<Outline> outlines;
        int sx, sy, lx, ly;
    };
    const Case cases[] = {
        {"100 x 50", {Rect(1, 2, 101, 52)}, 24, 12, 64, 32},
        {"30 x 30", {Rect(5, 5, 35, 35)}, 24, 24, 30, 30},
        {"1000 x 5", {Rect(3, 1, 1003, 6)}, 24, 1, 64, 1},
        {"10 x 5", {Rect(7, 7, 17, 12)}, 10, 5, 10, 5},
        {"ring", {Rect(0, 0, 40, 40), Rect(10, 10, 30, 30)}, 24, 24, 40, 40},
        {"star", {{{60, 2}, {80, 55}, {40, 20}, {95, 20}, {45, 58}}}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t mask = Mask(c.outlines);
        ROI_ISOPLOT plot{};
        plot.Small.PlotNumber = 4;
        MM_VECTOR at = Plane(0);
        ASSERT_EQ(ROI_ExtractIsoData(image, &at, mask, &plot), 1);
        Own(plot);
        EXPECT_EQ(plot.Small.PlotNumber, 4);
        // A star's box is the model's to say.
        if (c.sx != 0) {
            EXPECT_EQ((std::vector<int>{plot.Small.x, plot.Small.y, plot.Large.x, plot.Large.y}),
                      (std::vector<int>{c.sx, c.sy, c.lx, c.ly}));
        }
        EXPECT_EQ(GlobalSize(plot.Large.hData), std::size_t(plot.Large.x) * plot.Large.y * 2);
        const auto model = Model(
            {"iso", raw, "<u2", std::to_string(w), std::to_string(h), "1", MaskFile(mask, w, h)});
        std::size_t line = 0;
        for (const ROI_ISODATA* d : {&plot.Small, &plot.Large}) {
            ASSERT_LT(line, model.size());
            EXPECT_EQ(Numbers(model[line++]),
                      (std::vector<std::uint32_t>{std::uint32_t(d->x), std::uint32_t(d->y)}));
            std::vector<std::uint32_t> want;
            for (int r = 0; r < d->y; ++r) {
                const auto row = Numbers(model[line++]);
                want.insert(want.end(), row.begin(), row.end());
            }
            EXPECT_EQ(Cells(*d), want);
        }
        if (std::string(c.name) == "ring") {
            // The hole's pixels map to cells no pixel of the ring reaches.
            const auto cells = Cells(plot.Large);
            EXPECT_EQ(cells[std::size_t(20 * 40 + 20)], 0u);
            EXPECT_EQ(cells[std::size_t(10 * 40 + 10)], 0u);
            EXPECT_EQ(cells[std::size_t(10 * 40 + 9)], px[std::size_t(10 * w + 9)]);
        }
        EXPECT_EQ(plot.Small.zSum, plot.Large.zSum);
        EXPECT_EQ(plot.Small.zSD, plot.Large.zSD);
        EXPECT_EQ(plot.Small.zMin, plot.Large.zMin);
        EXPECT_EQ(plot.Small.zMax, plot.Large.zMax);
        EXPECT_EQ(plot.Small.xMin, plot.Large.xMin);
        EXPECT_EQ(plot.Small.yMax, plot.Large.yMax);
    }
}

// A 10 x 5 mask holds each pixel in its cell; an all-zero region has zMax
// 1; a mask without runs, or with none in the plane, gives 0 and leaves
// the records; the grid failures show their boxes.
TEST_F(IsoGrids, StatisticsRefusalsAndFailureBoxes) {
    const MM_IMAGE_HANDLE image = Image(20, 12, 1, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    std::vector<std::uint8_t> px(240, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            px[std::size_t((y + 1) * 20 + x + 2)] = std::uint8_t(y * 10 + x);
    Fill(image, px, 1);
    MM_VECTOR at = Plane(0);
    ROI_ISOPLOT plot{};
    const std::uint32_t rect = Mask({Rect(2, 1, 12, 6)});
    ASSERT_EQ(ROI_ExtractIsoData(image, &at, rect, &plot), 1);
    std::vector<std::uint32_t> want(50);
    for (std::uint32_t i = 0; i < 50; ++i)
        want[i] = i;
    EXPECT_EQ(Cells(plot.Small), want);
    EXPECT_EQ(plot.Small.xMin, 2.0);
    EXPECT_EQ(plot.Small.xMax, 11.0);
    EXPECT_EQ(plot.Small.yMin, 1.0);
    EXPECT_EQ(plot.Small.yMax, 5.0);
    EXPECT_EQ(plot.Small.zMin, 0.0);
    EXPECT_EQ(plot.Small.zMax, 49.0);
    EXPECT_DOUBLE_EQ(plot.Small.zAverage, 24.5);

    const std::uint32_t dark = Mask({Rect(14, 6, 18, 10)});
    ASSERT_EQ(ROI_ExtractIsoData(image, &at, dark, &plot), 1);
    EXPECT_EQ(plot.Large.zMax, 1.0);
    EXPECT_EQ(plot.Large.zMin, 0.0);
    EXPECT_EQ(plot.Large.zAverage, 0.0);
    EXPECT_EQ(plot.Large.zSD, 0.0);
    Own(plot);

    const ROI_ISOPLOT before = plot;
    const std::uint32_t empty = Owned(GlobalAlloc(GHND, 4096));
    const std::uint32_t outside = Mask({Rect(30, 30, 40, 40)});
    MM_VECTOR missing = Plane(1);
    EXPECT_EQ(ROI_ExtractIsoData(image, &at, empty, &plot), 0);
    EXPECT_EQ(ROI_ExtractIsoData(image, &at, outside, &plot), 0);
    EXPECT_EQ(ROI_ExtractIsoData(image, &missing, rect, &plot), 0);
    EXPECT_EQ(ROI_ExtractIsoData(image, &at, 0, &plot), 0);
    EXPECT_EQ(std::memcmp(&before, &plot, sizeof plot), 0);

    struct Case {
        int successes;
        std::string caption;
    };
    for (const Case& c : {Case{0, "Small ISO"}, Case{1, "Large ISO"}}) {
        platform::MessageBoxScript script;
        platform::FailGlobalAllocation(c.successes);
        EXPECT_EQ(ROI_ExtractIsoData(image, &at, rect, &plot), 0);
        platform::FailGlobalAllocation(-1);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].text, "Allocation Failed");
        EXPECT_EQ(script.Shown()[0].caption, c.caption);
        Own(plot);
    }
    // The Small grid made before the Large one failed stays.
    EXPECT_NE(plot.Small.hData, 0u);
    EXPECT_EQ(plot.Large.hData, 0u);
}

} // namespace isotest
