/*
 * Checks the histogram plots by the drawing calls they make. The fixture registers a widget as a
 * window, since the plots take their size from it, and Plot runs one plotting function between the
 * start and stop of a recording and returns the calls. Named and Columns then pick out calls by
 * name and the curve's y values by pen colour, and the tests compare them with coordinates worked
 * out from the counts. One test draws into a real image instead and counts coloured pixels.
 */
#include "histokit/histokit.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"

#include "testsupport/testsupport.h"

#include <QImage>
#include <QWidget>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace histogram_plot_gui_test {

using platform::GdiCall;

HC_HistoData Record(const std::vector<uint32_t>& counts) {
    HC_HistoData r{};
    r.NumberOfCountsInHistogram = static_cast<uint32_t>(counts.size());
    r.LastIndex = r.NumberOfCountsInHistogram - 1;
    r.Histogram = GlobalAlloc(GHND, counts.size() * 4);
    std::memcpy(GlobalLock(r.Histogram), counts.data(), counts.size() * 4);
    GlobalUnlock(r.Histogram);
    HC_CalculateHistogramMinMax(&r);
    return r;
}

std::vector<GdiCall> Named(const std::vector<GdiCall>& calls, const std::string& name) {
    std::vector<GdiCall> out;
    for (const GdiCall& c : calls)
        if (c.name == name)
            out.push_back(c);
    return out;
}

class HistogramPlot : public ::testing::Test {
protected:
    void SetUp() override {
        widget_.resize(512, 200);
        window_ = platform::RegisterWindow(&widget_);
        dc_ = platform::CreateRecordingDC();
    }
    void TearDown() override {
        DeleteDC(dc_);
        platform::UnregisterWindow(window_);
        for (HC_HistoData* r : owned_)
            GlobalFree(r->Histogram);
    }

    // b may be null to plot a single record. The calls come back in the order they were made,
    // which the checks on axes and pens rely on.
    std::vector<GdiCall> Plot(bool labelled, HC_HistoData& a, HC_HistoData* b) {
        platform::StartGdiRecording();
        const int result = labelled ? HC_PlotLabledHistogram(window_, dc_, &a, b)
                                    : HC_PlotHistogram(window_, dc_, &a, b);
        EXPECT_EQ(result, 1);
        return platform::StopGdiRecording();
    }

    // The y of each curve column (the LineTo calls drawn in `colour`).
    static std::vector<int> Columns(const std::vector<GdiCall>& calls, COLORREF colour) {
        std::vector<int> ys;
        for (const GdiCall& c : Named(calls, "LineTo"))
            if (c.pen == colour)
                ys.push_back(c.args[1]);
        return ys;
    }

    QWidget widget_;
    HWND window_ = 0;
    HDC dc_ = 0;
    std::vector<HC_HistoData*> owned_;
};

TEST_F(HistogramPlot, Plain256BinsIn512PixelsRepeatEachBinAndFrameTheArea) {
    std::vector<uint32_t> counts(256);
    for (uint32_t i = 0; i < 256; ++i)
        counts[i] = 1000 + i * 10;
    HC_HistoData r = Record(counts);
    owned_.push_back(&r);
    const auto calls = Plot(false, r, nullptr);

    const auto rects = Named(calls, "Rectangle");
    ASSERT_EQ(rects.size(), 1u);
    // The frame is drawn just outside the 512 by 200 area. Rectangle leaves out the right and
    // bottom it is given, which puts those two lines at 513 and 201.
    EXPECT_EQ(rects[0].args, (std::vector<int>{-1, -1, 514, 202}));
    EXPECT_EQ(rects[0].pen, RGB(0, 0, 255));
    const auto moves = Named(calls, "MoveToEx");
    ASSERT_EQ(moves.size(), 1u);
    // The curve starts one pixel left of the area, so that column 0 has a line leading to it.
    EXPECT_EQ(moves[0].args[0], -1);

    const std::vector<int> ys = Columns(calls, RGB(0, 0, 255));
    ASSERT_EQ(ys.size(), 512u);
    // The range 1000 to 3550 is spread over the height plus one, 201 steps upward from y 200. Bin
    // 128, with count 2280, gives 1280 * 201 / 2550 = 100.9, cut to 100, so its y is 100.
    const double yScale = 201.0 / (3550 - 1000);
    const auto yOf = [&](uint32_t bin) {
        return 200 - static_cast<int>((counts[bin] - 1000) * yScale);
    };
    // There are two columns to a bin and column x shows bin (x + 1) / 2, so bin 0 gets column 0
    // alone, while bin 255 gets columns 509 and 510.
    EXPECT_EQ(ys[0], yOf(0));
    EXPECT_EQ(ys[1], yOf(1));
    EXPECT_EQ(ys[2], yOf(1));
    EXPECT_EQ(ys[509], yOf(255));
    EXPECT_EQ(ys[510], yOf(255));
    EXPECT_EQ(ys[511], 200); // past the last bin: the lowest count
    for (int x = 1; x < 511; ++x)
        EXPECT_EQ(ys[x], yOf((x + 1) / 2)) << "column " << x;
}

TEST_F(HistogramPlot, Plain65536BinsIn256PixelsEqualNumpyMaximumReduceat) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    widget_.resize(256, 150);
    std::vector<uint32_t> counts(65536);
    uint32_t seed = 39;
    // Unsigned arithmetic wraps, so each run gives the same sequence. The low 8 bits are dropped,
    // and the remainder keeps the counts within 0 to 4999.
    for (uint32_t& c : counts) {
        seed = seed * 1664525u + 1013904223u;
        c = (seed >> 8) % 5000;
    }
    HC_HistoData r = Record(counts);
    owned_.push_back(&r);
    // With 256 bins to a column, the highest count of the group sets the height. The reference
    // finds it with maximum.reduceat and scales it as above, over 151 steps for a height of 150.
    const std::vector<int> ys = Columns(Plot(false, r, nullptr), RGB(0, 0, 255));
    ASSERT_EQ(ys.size(), 256u);

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "counts.raw",
                           std::string(reinterpret_cast<const char*>(counts.data()), 65536 * 4));
    // Column x shows bins up to (x + 1) * 256, starting after the last one
    // of column x - 1: groups 0..256, 257..512, ...
    const auto py = testsupport::runPython(
        "import numpy as np, sys\n"
        "c = np.fromfile(sys.argv[1], dtype='<u4')\n"
        "starts = [0] + [256 * k + 1 for k in range(1, 256)]\n"
        "m = np.maximum.reduceat(c, starts)\n"
        "lo, hi = int(c.min()), int(c.max())\n"
        "ys = 150 - np.trunc((m.astype(float) - lo) * (151.0 / (hi - lo))).astype(int)\n"
        "print(' '.join(map(str, ys)))\n",
        {(dir / "counts.raw").string()});
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream in(py.out);
    for (int x = 0; x < 256; ++x) {
        int expected = 0;
        // Output with fewer than 256 numbers stops the test here instead of being compared as 0.
        ASSERT_TRUE(in >> expected);
        EXPECT_EQ(ys[x], expected) << "column " << x;
    }
}

TEST_F(HistogramPlot, NarrowedMaximumClipsTheCurveAndRangesAreNormalised) {
    std::vector<uint32_t> counts(256, 10);
    // This count lies far above the maximum of 100 that the record ends up with, so the curve has
    // to be cut there.
    counts[100] = 5000;
    HC_HistoData r = Record(counts);
    owned_.push_back(&r);
    r.MinimumCount = 100; // swapped with MaximumCount 10 by the normalisation
    r.MaximumCount = 10;
    r.LastIndex = 9999;
    const std::vector<int> ys = Columns(Plot(false, r, nullptr), RGB(0, 0, 255));
    EXPECT_EQ(r.MinimumCount, 10u);
    EXPECT_EQ(r.MaximumCount, 100u);
    EXPECT_EQ(r.LastIndex, 255u);
    // Worked out in doubles and truncated like the curve itself, since 90 * (201.0 / 90) may land
    // just under 201 and a literal could be off by one.
    const int top = 200 - static_cast<int>((100 - 10) * (201.0 / 90));
    // Bin 100 fills columns 199 and 200, at the top of the clipped range.
    EXPECT_EQ(ys[199], top);
    EXPECT_EQ(ys[200], top);
    EXPECT_EQ(ys[201], 200);
    EXPECT_EQ(ys[0], 200);
}

TEST_F(HistogramPlot, LabelledPlotDrawsTextsAxesAndTicks) {
    widget_.resize(500, 300);
    RECT outer{};
    ASSERT_EQ(GetWindowRect(window_, &outer), 1);
    // The expected positions are fractions of the rectangle GetWindowRect reports, not of the size
    // asked for above.
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    std::vector<uint32_t> counts(256);
    for (uint32_t i = 0; i < 256; ++i)
        counts[i] = i * 16; // counts 0..4080
    HC_HistoData r = Record(counts);
    owned_.push_back(&r);
    const auto calls = Plot(true, r, nullptr);

    std::map<std::string, std::vector<int>> texts;
    for (const GdiCall& c : Named(calls, "TextOutA"))
        texts[c.text] = c.args;
    EXPECT_EQ(texts["4080"], (std::vector<int>{0, h / 10}));
    EXPECT_EQ(texts["Count "], (std::vector<int>{0, h / 2}));
    // 0 is both the lowest count and the first bin, so it is written twice and the map keeps the
    // later position. Just its presence is checked here, and the total of 6 calls below accounts
    // for the other one.
    EXPECT_EQ(texts["0"].size(), 2u);
    EXPECT_EQ(texts["Grey Level"], (std::vector<int>{w / 2 - w / 10, h - h / 20}));
    EXPECT_EQ(texts["255"], (std::vector<int>{w - w / 10, h - h / 20}));
    EXPECT_EQ(Named(calls, "TextOutA").size(), 6u);

    // The curve: (w - w/5) columns, then the axes with their 20-pixel stubs.
    const auto moves = Named(calls, "MoveToEx");
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[0].args[0], w / 10 - 1);
    EXPECT_EQ(moves[1].args, (std::vector<int>{w / 10 - 20, h / 10}));
    // The axes: one polyline from the top stub down the count axis, along
    // the bin axis, and 20 pixels down at its end.
    std::size_t axes = 0;
    while (axes < calls.size() &&
           !(calls[axes].name == "MoveToEx" && calls[axes].args[0] == w / 10 - 20))
        ++axes;
    // The four calls after the one found are read next, so they must exist before they are
    // indexed.
    ASSERT_LT(axes + 4, calls.size());
    std::vector<std::vector<int>> polyline;
    for (std::size_t i = axes + 1; i <= axes + 4; ++i)
        polyline.push_back(calls[i].args);
    EXPECT_EQ(polyline, (std::vector<std::vector<int>>{{w / 10 - 1, h / 10},
                                                       {w / 10 - 1, h - h / 10},
                                                       {w - w / 10, h - h / 10},
                                                       {w - w / 10, h - h / 10 + 20}}));
    // In a window of 500 by 300 the curve area is 400 wide, so bin 50 lies at 50 * 1.5625 + 50 =
    // 128.1 and its tick at 128. Count 1000 lies at 300 - (59.02 + 30) = 210.98 and its tick at
    // 210.
    const double xScale = (w - w / 5) / 256.0;
    const double yScale = ((h + 1) - 0.2 * (h + 1)) / 4080.0;
    // Ticks: bins 0..250 by 50 downward from the bin axis, counts 0..4000
    // by 1000 to the left of the count axis.
    std::vector<int> binTicks, countTicks;
    // The first two moves start the curve and the axes; later ones are sorted into ticks by the
    // axis they begin on.
    for (std::size_t i = 2; i < moves.size(); ++i) {
        const auto& m = moves[i];
        // This test must come first. The tick of count 0 starts where the axes meet, at y = h - h
        // / 10, and would also pass as a bin tick; the tick of bin 0 starts one pixel further
        // right and is not caught here.
        if (m.args[0] == w / 10 - 1)
            countTicks.push_back(m.args[1]);
        else if (m.args[1] == h - h / 10)
            binTicks.push_back(m.args[0]);
    }
    std::vector<int> expectedBins, expectedCounts;
    for (int v = 0; v <= 250; v += 50)
        expectedBins.push_back(static_cast<int>(v * xScale + w / 10));
    for (int v = 0; v <= 4000; v += 1000)
        expectedCounts.push_back(static_cast<int>(h - (v * yScale + h / 10)));
    EXPECT_EQ(binTicks, expectedBins);
    EXPECT_EQ(countTicks, expectedCounts);
}

TEST_F(HistogramPlot, TwoRecordsUseBlueThenRedAndEveryPenIsDeletedOnce) {
    // Both records are flat, so the lowest count equals the highest and there is no range to scale
    // by; the plots must still succeed.
    std::vector<uint32_t> a(256, 5), b(256, 50);
    HC_HistoData ra = Record(a), rb = Record(b);
    owned_.push_back(&ra);
    owned_.push_back(&rb);
    // Taken before plotting, to show afterwards that neither kind of plot leaves a GDI object
    // behind.
    const std::size_t objects = platform::GdiObjectCount();
    for (bool labelled : {false, true}) {
        const auto calls = Plot(labelled, ra, &rb);
        std::map<std::uint32_t, int> deleted;
        std::vector<COLORREF> pens;
        for (const GdiCall& c : calls) {
            // Adding 0 enters the pen in the map, so a pen that is not deleted stays at 0 and
            // fails the check below. Without it such a pen would be missing from the map and go
            // unnoticed.
            if (c.name == "CreatePen")
                pens.push_back(c.pen), deleted[c.object] += 0;
            if (c.name == "DeleteObject")
                ++deleted[c.object];
        }
        EXPECT_EQ(pens, (std::vector<COLORREF>{RGB(0, 0, 255), RGB(255, 0, 0)}));
        for (auto [pen, times] : deleted)
            EXPECT_EQ(times, 1) << "pen " << pen;
        EXPECT_EQ(Columns(calls, RGB(0, 0, 255)).size(), Columns(calls, RGB(255, 0, 0)).size());
    }
    EXPECT_EQ(platform::GdiObjectCount(), objects);

    // A record without a histogram draws nothing.
    HC_HistoData empty{};
    // One recording spans all three refused calls, so anything drawn before a refusal would show,
    // such as the good first record of the last call.
    platform::StartGdiRecording();
    EXPECT_EQ(HC_PlotHistogram(window_, dc_, &empty, &ra), 0);
    // Nor does one whose block is shorter than its N counts, first or
    // second, and its range is left as it was.
    HC_HistoData shortBlock = ra;
    shortBlock.NumberOfCountsInHistogram = 4096;
    shortBlock.LastIndex = 9999;
    EXPECT_EQ(HC_PlotHistogram(window_, dc_, &shortBlock, nullptr), 0);
    EXPECT_EQ(HC_PlotLabledHistogram(window_, dc_, &ra, &shortBlock), 0);
    EXPECT_EQ(shortBlock.LastIndex, 9999u);
    EXPECT_TRUE(platform::StopGdiRecording().empty());
}

TEST_F(HistogramPlot, OffscreenDrawingShowsBlueAndRedCurves) {
    widget_.resize(300, 200);
    // One curve rises and the other falls, so they meet in few columns and each colour keeps most
    // of its pixels.
    std::vector<uint32_t> a(256), b(256);
    for (uint32_t i = 0; i < 256; ++i) {
        a[i] = i;
        b[i] = 255 - i;
    }
    HC_HistoData ra = Record(a), rb = Record(b);
    owned_.push_back(&ra);
    owned_.push_back(&rb);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const HDC dc = platform::CreatePaintDC(&image);
    ASSERT_NE(dc, 0u);
    ASSERT_EQ(HC_PlotHistogram(window_, dc, &ra, &rb), 1);
    DeleteDC(dc);
    testsupport::TempDir dir;
    // PNG keeps pixels exactly, so the colours can be compared for equality after reloading. An
    // image that failed to load would be 0 by 0, leaving both counts at 0 and failing the test.
    const QString path = QString::fromStdString((dir / "plot.png").string());
    ASSERT_TRUE(image.save(path));
    const QImage back(path);
    int blue = 0, red = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QRgb p = back.pixel(x, y);
            blue += p == qRgb(0, 0, 255);
            red += p == qRgb(255, 0, 0);
        }
    // Each curve runs over 300 columns, so 250 leaves room for places where one covers the other.
    EXPECT_GT(blue, 250);
    EXPECT_GT(red, 250);
}

} // namespace histogram_plot_gui_test
