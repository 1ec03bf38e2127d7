#include "plot_frame.h"
#include "plot_test_support.h"

#include <algorithm>

namespace plottest {

using regionkit::TracePoint;

class CurvePlots : public PlotTest {
protected:
    // The calls from the axis line's first move on.
    static std::vector<GdiCall> FromAxes(const std::vector<GdiCall>& calls, int e) {
        const auto it = std::find_if(calls.begin(), calls.end(), [&](const GdiCall& c) {
            return c.name == "MoveToEx" && c.args == std::vector<int>{50 - e, 40};
        });
        return std::vector<GdiCall>(it, calls.end());
    }
    static std::vector<std::pair<std::vector<int>, std::string>>
    Texts(const std::vector<GdiCall>& calls) {
        std::vector<std::pair<std::vector<int>, std::string>> out;
        for (const GdiCall& c : calls)
            if (c.name == "TextOutA")
                out.emplace_back(c.args, c.text);
        return out;
    }
};

// Ticks over the limits rounded out to the range's power of ten, one step
// per power (steps halved when fewer than five, and again when fewer than
// two), those within the limits kept; flat limits widened by one.
TEST(PlotTicks, TickTable) {
    struct Case {
        double lo, hi;
        std::vector<double> ticks;
        double widenedLo, widenedHi;
    };
    const std::vector<Case> cases = {
        {0, 255, {0, 50, 100, 150, 200, 250}, 0, 255},
        {0, 1000, {0, 500, 1000}, 0, 1000},
        {0, 4095, {0, 1000, 2000, 3000, 4000}, 0, 4095},
        {100, 900, {100, 200, 300, 400, 500, 600, 700, 800, 900}, 100, 900},
        {7, 7, {6, 6.5, 7, 7.5, 8}, 6, 8},
        {0, 10, {0, 5, 10}, 0, 10},
    };
    for (const Case& c : cases) {
        double lo = c.lo, hi = c.hi;
        const std::vector<double> got = regionkit::TickValues(lo, hi);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " " << c.hi;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.lo << " " << c.hi;
        EXPECT_EQ(lo, c.widenedLo);
        EXPECT_EQ(hi, c.widenedHi);
    }
    double lo = std::nan(""), hi = 1;
    EXPECT_TRUE(regionkit::TickValues(lo, hi).empty());
    lo = -1e308, hi = 1e308;
    EXPECT_TRUE(regionkit::TickValues(lo, hi).empty());
}

// The 500 x 400 window: clearing rectangle, a region's curve from a move
// one pixel left of its first point, (xMin, yMin) at (50, 360) and (xMax,
// yMax) at (451, 39), the axes, the ticks of 0..10 and 0..255, and the two
// small labels.
TEST_F(CurvePlots, SmallTraceFrame) {
    ROI_TRACE t = Trace({{{0, 0}, {10, 255}}}, {RGB(0, 0, 255)});
    ROI_TRACE none{};
    ROI_CALIBRATION c = Calibration(0.5);
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotAverageIntensity(window_, dc_, &t, &none, &c), 1);
    const auto calls = platform::StopGdiRecording();
    const std::vector<CallShape> head = {{"Rectangle", {-1, -1, 502, 402}},
                                         {"CreatePen", {PS_SOLID, 1}},
                                         {"SelectObject", {}},
                                         {"MoveToEx", {49, 360}},
                                         {"LineTo", {50, 360}},
                                         {"LineTo", {451, 39}},
                                         {"SelectObject", {}},
                                         {"DeleteObject", {1}}};
    const auto shapes = Shapes(calls);
    ASSERT_GE(shapes.size(), head.size());
    EXPECT_EQ(std::vector<CallShape>(shapes.begin(), shapes.begin() + 8), head);
    EXPECT_EQ(calls[1].pen, RGB(0, 0, 255));
    EXPECT_EQ(calls[4].pen, RGB(0, 0, 255));
    EXPECT_EQ(calls[7].object, calls[1].object);

    const auto rest = Shapes(FromAxes(calls, 10));
    std::vector<CallShape> want = {{"MoveToEx", {40, 40}},
                                   {"LineTo", {49, 40}},
                                   {"LineTo", {49, 360}},
                                   {"LineTo", {450, 360}},
                                   {"LineTo", {450, 370}}};
    // x ticks at 0, 5, 10 (40.1 pixels per unit), 5 long.
    for (int col : {50, 250, 451}) {
        want.push_back({"MoveToEx", {col, 360}});
        want.push_back({"LineTo", {col, 365}});
    }
    // y ticks at 0, 50, .. 250 (321 / 255 pixels per unit), 5 long.
    for (int v = 0; v <= 250; v += 50) {
        const int r = int(400 - (40 + v * (321.0 / 255)));
        want.push_back({"MoveToEx", {49, r}});
        want.push_back({"LineTo", {45, r}});
    }
    want.push_back({"TextOutA", {0, 0}});
    want.push_back({"TextOutA", {0, 360}});
    EXPECT_EQ(rest, want);
    for (const GdiCall& call : FromAxes(calls, 10)) {
        if (call.name == "LineTo") {
            EXPECT_EQ(call.pen, RGB(1, 2, 3)) << "the caller's pen draws the frame";
        }
    }
    const auto texts = Texts(calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].second, "127.5");
    EXPECT_EQ(texts[1].second, "0");
    EXPECT_EQ(PercentsOf(Reports()), (std::vector<int>{0, 0, 50, 100}));
    EXPECT_EQ(Reports()[1], (Report{true, 0, "Draw Line Trace"}));
}

// All values 7: the curve lies on the x axis row; the small plot labels the
// widened limits, the large plot of one record the stored ones twice; the
// large frame's axis line, x ticks of 10 and its six labels.
TEST_F(CurvePlots, FlatProfileLabels) {
    ROI_PROFILE p = Profile({{0, 7}, {1, 7}, {2, 7}});
    ROI_PROFILE none{};
    ROI_CALIBRATION c = Calibration(2);
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotProfile(window_, dc_, &p, &none, &c), 1);
    auto calls = platform::StopGdiRecording();
    EXPECT_EQ(calls[1].name, "MoveToEx");
    EXPECT_EQ(calls[1].args, (std::vector<int>{49, 360}));
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(calls[i].args[1], 360);
    auto texts = Texts(calls);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].second, "16");
    EXPECT_EQ(texts[1].second, "12");
    // y ticks at 6 (the x axis row), 6.5, 7 (near the top), 7.5 and 8 above
    // the window, drawn all the same.
    const auto axes = Shapes(FromAxes(calls, 10));
    std::vector<int> yRows;
    for (std::size_t i = 0; i + 1 < axes.size(); ++i)
        if (axes[i].first == "MoveToEx" && axes[i].second[0] == 49 &&
            axes[i + 1].second == std::vector<int>{45, axes[i].second[1]})
            yRows.push_back(axes[i].second[1]);
    EXPECT_EQ(yRows, (std::vector<int>{360, 199, 39, -121, -282}));

    Reports().clear();
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotLargeProfile(window_, dc_, &p, &none, &c), 1);
    calls = platform::StopGdiRecording();
    const auto large = Shapes(FromAxes(calls, 20));
    const std::vector<CallShape> axisLine = {{"MoveToEx", {30, 40}},
                                             {"LineTo", {49, 40}},
                                             {"LineTo", {49, 360}},
                                             {"LineTo", {450, 360}},
                                             {"LineTo", {450, 380}}};
    EXPECT_EQ(std::vector<CallShape>(large.begin(), large.begin() + 5), axisLine);
    EXPECT_EQ(large[5], (CallShape{"MoveToEx", {50, 360}}));
    EXPECT_EQ(large[6], (CallShape{"LineTo", {50, 370}}));
    texts = Texts(calls);
    const std::vector<std::pair<std::vector<int>, std::string>> wantTexts = {
        {{0, 40}, "14"},  {{0, 200}, "Grey "},         {{0, 360}, "14"},
        {{50, 380}, "0"}, {{200, 380}, "Position um"}, {{450, 380}, "2"}};
    EXPECT_EQ(texts, wantTexts);
    // One record in the large plot: no closing 100.
    EXPECT_EQ(PercentsOf(Reports()), (std::vector<int>{0, 0, 33, 66}));
}

// Two profiles of 10 and 20 points: the union of the limits, the second in
// a red pen made and deleted once, the caller's pen back for the axes,
// percentages 0..45 then 50..97 then 100, and the grey label without its
// blank.
TEST_F(CurvePlots, TwoProfiles) {
    std::vector<TracePoint> a, b;
    for (int i = 0; i < 10; ++i)
        a.push_back({double(i), double(10 + i)});
    for (int i = 0; i < 20; ++i)
        b.push_back({double(i), double(100 - i)});
    ROI_PROFILE p = Profile(a), q = Profile(b);
    ROI_CALIBRATION c = Calibration(1, "um", "UM");
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotLargeProfile(window_, dc_, &p, &q, &c), 1);
    const auto calls = platform::StopGdiRecording();
    std::size_t lines = 0, redLines = 0, pens = 0, deleted = 0;
    for (const GdiCall& call : calls) {
        if (call.name == "LineTo" && call.pen == RGB(255, 0, 0))
            ++redLines;
        else if (call.name == "LineTo")
            ++lines;
        pens += call.name == "CreatePen";
        deleted += call.name == "DeleteObject";
    }
    EXPECT_EQ(redLines, 20u);
    EXPECT_EQ(pens, 1u);
    EXPECT_EQ(deleted, 1u);
    EXPECT_EQ(calls[1].pen, RGB(1, 2, 3)) << "the first profile in the caller's pen";
    // Limits 0..19 and 10..100: the first point of the red curve (0, 100)
    // is at the top, its last (19, 81) at the right end.
    const auto it = std::find_if(calls.begin(), calls.end(),
                                 [](const GdiCall& g) { return g.name == "CreatePen"; });
    ASSERT_NE(it, calls.end());
    EXPECT_EQ((it + 2)->args, (std::vector<int>{49, 39}));
    std::vector<int> percents;
    for (int i = 0; i < 10; ++i)
        percents.push_back(i * 50 / 10);
    for (int i = 0; i < 20; ++i)
        percents.push_back(50 + i * 50 / 20);
    percents.insert(percents.begin(), 0);
    percents.push_back(100);
    EXPECT_EQ(PercentsOf(Reports()), percents);
    const auto texts = Texts(calls);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1].second, "Grey");
    EXPECT_EQ(texts[4].second, "Position pixels");
    EXPECT_EQ(texts[0].second, "100");
    EXPECT_EQ(texts[5].second, "19");
}

// Regions in their colours, the pens balanced; two records with their own
// regions, percentages restarting per region; both placed from the smaller
// xMin; the captions of the average and integrated plots.
TEST_F(CurvePlots, TraceRegionsAndRecords) {
    ROI_TRACE t = Trace({{{5, 1}, {6, 2}}, {{5, 3}, {6, 4}}}, {RGB(255, 0, 0), RGB(0, 255, 0)});
    ROI_TRACE u =
        Trace({{{1, 1}, {2, 2}, {3, 3}}, {{1, 0}, {2, 0}, {3, 0}}, {{1, 9}, {2, 9}, {3, 9}}},
              {RGB(0, 0, 255), RGB(9, 9, 9), RGB(7, 7, 7)});
    ROI_CALIBRATION c = Calibration(1, "s", "um");
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotLargeAverageIntensity(window_, dc_, &t, &u, &c), 1);
    auto calls = platform::StopGdiRecording();
    std::vector<COLORREF> penColours;
    std::vector<HPEN> made, deleted;
    for (const GdiCall& call : calls) {
        if (call.name == "CreatePen") {
            penColours.push_back(call.pen);
            made.push_back(call.object);
        }
        if (call.name == "DeleteObject")
            deleted.push_back(call.object);
    }
    EXPECT_EQ(penColours, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                                 RGB(9, 9, 9), RGB(7, 7, 7)}));
    EXPECT_EQ(made, deleted);
    // xMin is 1 (second record): the first record's x 5 lies at
    // 50 + 4 x 401 / 5.
    EXPECT_EQ(calls[3].args, (std::vector<int>{50 + int(4 * 401 / 5.0) - 1, calls[3].args[1]}));
    EXPECT_EQ(PercentsOf(Reports()),
              (std::vector<int>{0, 0, 25, 0, 25, 50, 66, 83, 50, 66, 83, 50, 66, 83, 100}));
    auto texts = Texts(calls);
    EXPECT_EQ(texts[1].second, "Grey ");
    EXPECT_EQ(texts[4].second, "Time pixels");
    // Traces' y ticks are 10 long in the large plot.
    const auto axes = Shapes(FromAxes(calls, 20));
    EXPECT_NE(std::find(axes.begin(), axes.end(), CallShape{"LineTo", {40, 360}}), axes.end());

    ROI_TRACE none{};
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotLargeIntegratedIntensity(window_, dc_, &t, &none, &c), 1);
    texts = Texts(platform::StopGdiRecording());
    EXPECT_EQ(texts[4].second, "Time s");
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotIntegratedIntensity(window_, dc_, &t, &none, &c), 1);
    EXPECT_EQ(Texts(platform::StopGdiRecording()).size(), 2u);
}

// NoProfiles 0 with a block: only the frame; a first record without block:
// 0, no report, nothing drawn.
TEST_F(CurvePlots, EmptyAndMissingRecords) {
    ROI_TRACE t{};
    t.hProfile = Block(std::vector<TracePoint>{{0, 0}});
    t.NoPoints = 1;
    t.xMax = 4;
    t.yMax = 8;
    ROI_TRACE none{};
    ROI_CALIBRATION c = Calibration();
    platform::StartGdiRecording();
    ASSERT_EQ(regionkit::ROI_PlotAverageIntensity(window_, dc_, &t, &none, &c), 1);
    const auto calls = platform::StopGdiRecording();
    EXPECT_EQ(calls[0].name, "Rectangle");
    EXPECT_EQ(calls[1].args, (std::vector<int>{40, 40}));
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const GdiCall& g) { return g.name == "CreatePen"; }),
              0);
    EXPECT_EQ(PercentsOf(Reports()), (std::vector<int>{0, 100}));

    Reports().clear();
    ROI_PROFILE p{}, q{};
    p.NoPoints = 3;
    platform::StartGdiRecording();
    EXPECT_EQ(regionkit::ROI_PlotProfile(window_, dc_, &p, &q, &c), 0);
    EXPECT_EQ(regionkit::ROI_PlotLargeProfile(window_, dc_, &p, &q, &c), 0);
    EXPECT_EQ(regionkit::ROI_PlotLargeAverageIntensity(window_, dc_, &none, &t, &c), 0);
    EXPECT_TRUE(platform::StopGdiRecording().empty());
    EXPECT_TRUE(Reports().empty());
}

} // namespace plottest
