// The on-line chart as a host drives it, linked against the library alone
// (only its public headers): the single-series form and the steps of a
// frame called as members of the chart window, the plotted values read
// from the window's line series and judged against numpy's means of the
// same planes under the objects' own masks; and the drawn traces judged
// pixel by pixel against the positions their points must take.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QImage>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/region.h"
#include "plotpane/ChartOptions.h"
#include "plotpane/OnLineChart.h"
#include "plotpane/TarvineOverlayHandler.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "region_mask.h"
#include "testsupport/disk_store.h"
#include "testsupport/testsupport.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

class ChartHost : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        chart_ = std::make_unique<Tfrm_OnLineChart>();
        chart_->SetTarvineImage(view_.get());
        chart_->Options->chk_Background->setChecked(false);
        chart_->Options->chk_GroupRegion->setChecked(false);
    }
    void TearDown() override {
        chart_.reset();
        view_.reset();
        QApplication::processEvents();
        DiskStoreTest::TearDown();
    }

    // 16-bit planes along dimension 2, written as they are to a file too.
    MM_IMAGE_HANDLE planes(int count, const std::string& file) {
        const MM_IMAGE_HANDLE image = create(kWidth, kHeight, MM_16_BIT_GREY, std::uint32_t(count));
        EXPECT_NE(image, 0u);
        std::mt19937 random(5);
        std::string all;
        for (int p = 0; p < count; ++p) {
            std::string plane(std::size_t(kWidth) * kHeight * 2, '\0');
            for (char& b : plane)
                b = char(random() & 0xFF);
            // Some pixels 0, so that ratios meet a denominator of 0.
            for (std::size_t i = 0; i < plane.size(); i += 2 * 37)
                plane[i] = plane[i + 1] = 0;
            MM_VECTOR at{};
            at.Position[2] = std::uint32_t(p);
            EXPECT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())),
                      1);
            all += plane;
        }
        testsupport::writeFile(dir_ / file, all);
        return image;
    }
    TTarvineOverlayObject& addObject(ZQOverlayType type, POINT a, POINT b, COLORREF colour,
                                     const char* label) {
        TTarvineOverlayHandler& handler = *view_->GetOverlayHandler();
        EXPECT_EQ(handler.CreateRegion(nullptr, a, type, kWidth, kHeight, false), 1);
        handler.SetLastPoint(nullptr, b, false);
        TTarvineOverlayObject& o = *handler.CurrentRegion;
        o.SetOverlayColour(colour);
        o.SetClassName("Cell");
        o.SetLabel(label);
        return o;
    }
    // The points of the drawn traces on one axis by title, in x order
    // (traces of one title joined).
    std::map<std::string, std::vector<QPointF>> drawn(bool right = false) {
        chart_->Refresh();
        QValueAxis* axis = right ? chart_->RightAxis : chart_->LeftAxis;
        std::map<std::string, std::vector<QPointF>> out;
        for (QAbstractSeries* s : chart_->Chart1->series()) {
            auto* line = qobject_cast<QLineSeries*>(s);
            if (line == nullptr || !line->attachedAxes().contains(axis))
                continue;
            auto& points = out[line->name().toStdString()];
            const QList<QPointF> drawnPoints = line->points();
            points.insert(points.end(), drawnPoints.begin(), drawnPoints.end());
            std::sort(points.begin(), points.end(),
                      [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        }
        return out;
    }

    std::unique_ptr<TZQImageViewWithOverlay> view_ = std::make_unique<TZQImageViewWithOverlay>();
    std::unique_ptr<Tfrm_OnLineChart> chart_;
};

TEST_F(ChartHost, TheSingleSeriesFormPlotsTheMeansOfEachObject) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    const MM_IMAGE_HANDLE image = planes(4, "planes.bin");
    addObject(otRectangle, {4, 4}, {30, 30}, 0x00FF00, "a");
    addObject(otEllipse, {20, 10}, {60, 40}, 0xFF0000, "b");
    addObject(otRectangle, {35, 2}, {63, 20}, 0x00FFFF, "c");

    // A channel: one point per frame, at x 0, 1, 2, 3, for leaves 3, 1, 0, 2.
    const int leaves[] = {3, 1, 0, 2};
    chart_->StartCharting(0, 0, 0);
    for (const int leaf : leaves)
        chart_->AddThisFrame("GFP", image, leaf, 0, 0);
    const auto channel = drawn();
    EXPECT_EQ(chart_->windowTitle(), "Mean - Channel: GFP");
    // The ratio of leaves 1 and 2, twice.
    chart_->StartCharting(-1, 0, 0);
    chart_->AddThisFrame("GFP/RFP", image, 0, 1, 2);
    chart_->DoRatioChannel("GFP/RFP", image, 1, 2);
    const auto ratio = drawn(true);

    std::ostringstream cfg;
    cfg << (dir_ / "planes.bin").string();
    TTarvineOverlayHandler& handler = *view_->GetOverlayHandler();
    for (int i = 0; i < handler.RegionCount; ++i) {
        TTarvineOverlayObject* o = handler.GetOverlayObject(i);
        ASSERT_NE(o->GetRegion(), 0u);
        const auto path = dir_ / ("mask" + std::to_string(i) + ".bin");
        testsupport::writeFile(path, charttest::RegionMaskBytes(o->GetRegion(), kWidth, kHeight));
        char label[16] = {};
        cfg << ' ' << path.string() << " Cell:" << o->GetLabel(label, sizeof label);
    }
    const auto model = testsupport::runPython(R"PY(
import sys
import numpy as np
words = sys.stdin.read().split()
planes = np.fromfile(words[0], dtype='<u2').reshape(4, 48, 64).astype(np.float64)
for i in range(1, len(words), 2):
    mask = np.fromfile(words[i], dtype='u1').reshape(48, 64).astype(bool)
    title = words[i + 1]
    for x, leaf in enumerate((3, 1, 0, 2)):
        print('channel', title, x, repr(float(planes[leaf][mask].mean())))
    n, d = planes[1][mask], planes[2][mask]
    r = np.where(d > 0, n / np.where(d > 0, d, 1), 0.0).mean()
    print('ratio', title, 0, repr(float(r)))
)PY",
                                              {}, cfg.str());
    ASSERT_EQ(model.exitCode, 0) << model.err;
    std::istringstream lines(model.out);
    std::string kind, title;
    int x = 0;
    double want = 0;
    int checked = 0;
    while (lines >> kind >> title >> x >> want) {
        const auto& traces = kind == "channel" ? channel : ratio;
        ASSERT_TRUE(traces.count(title)) << kind << ' ' << title;
        const auto& points = traces.at(title);
        // The ratio's second point was measured at the same frame count.
        const std::size_t expectedCount = kind == "channel" ? 4u : 2u;
        ASSERT_EQ(points.size(), expectedCount) << kind << ' ' << title;
        const QPointF p = points[std::size_t(x)];
        EXPECT_EQ(p.x(), double(x)) << kind << ' ' << title;
        EXPECT_NEAR(p.y(), want, 1e-9 * std::max(1.0, want)) << kind << ' ' << title << ' ' << x;
        ++checked;
    }
    EXPECT_EQ(checked, 3 * 5);
}

// The steps of a frame and the helpers, called as a host would.
TEST_F(ChartHost, TheStepsOfAFrameAreTheWindowsOwn) {
    const MM_IMAGE_HANDLE image = planes(2, "two.bin");
    ASSERT_NE(MM_SetDimName(image, 2, "Time"), 0);
    EXPECT_EQ(Tfrm_OnLineChart::GetTimeDimension(image), 2);
    EXPECT_EQ(Tfrm_OnLineChart::GetEventDimension(image), 0);
    EXPECT_EQ(Tfrm_OnLineChart::GetExposureDimension(image), 0);
    MM_VECTOR second{};
    second.Position[2] = 1;
    MM_STAMP stamp{};
    MM_SetStampPosition(&stamp, 2, 7.5);
    ASSERT_NE(MM_SetStamp(image, &stamp, second), 0);
    EXPECT_EQ(Tfrm_OnLineChart::GetStampValue(image, second, 2), 7.5);
    EXPECT_EQ(Tfrm_OnLineChart::GetMarkerName(image, 3), "");

    // Acquisition: the plane is recorded, and the time point is complete.
    chart_->UpdateChart(image, second, true, 0);
    ASSERT_EQ(chart_->GetAcquiredFrames().size(), 1u);
    EXPECT_EQ(chart_->GetAcquiredFrames()[0].LeafHandle, MM_GetData(image, second));
    EXPECT_TRUE(chart_->IsFrameAcquired(image, second));
    EXPECT_FALSE(chart_->IsFrameAcquired(image, MM_VECTOR{}));
    EXPECT_TRUE(chart_->CanFrameBeProcessed(image, second, 1, 0));

    // A trace of the host's own, then its point taken away again.
    chart_->ClearChart();
    QApplication::processEvents();
    chart_->AddPoint("Host", "Level", 77, "Host trace", 5.0, 42.0, 0x00FFFF, true);
    chart_->ShowCurrentPosition(5.0);
    // Drawn at the next turn of the event loop, without being asked.
    QApplication::processEvents();
    const QList<QAbstractSeries*> shown = chart_->Chart1->series();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(qobject_cast<QLineSeries*>(shown[0])->points(), QList<QPointF>{QPointF(5, 42)});
    auto traces = drawn();
    ASSERT_TRUE(traces.count("Host trace"));
    EXPECT_EQ(traces["Host trace"], std::vector<QPointF>{QPointF(5, 42)});
    EXPECT_EQ(chart_->windowTitle(), "Level - Channel: Host");
    chart_->RemovePoint(5.0);
    chart_->ClipNumberOfPoints();
    traces = drawn();
    EXPECT_TRUE(!traces.count("Host trace") || traces["Host trace"].empty());

    // The background under the red objects, and values less it.
    TTarvineOverlayObject& red = addObject(otRectangle, {8, 8}, {24, 20}, 0x0000FF, "r");
    const double background = chart_->CalculateBackground(image, second);
    const auto pixels = platform::RegionOf(red.GetRegion());
    ASSERT_TRUE(pixels);
    std::vector<std::uint16_t> plane(std::size_t(kWidth) * kHeight);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, second, plane.data(), std::uint32_t(plane.size() * 2)),
              1);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (pixels->contains(x, y)) {
                sum += plane[std::size_t(y) * kWidth + std::size_t(x)];
                ++n;
            }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(background, sum / n, 1e-9 * sum / n);
    for (const auto& [value, adjusted] : std::vector<std::pair<float, float>>{
             {float(background) + 100.0f, float(float(background) + 100.0f - background)},
             {float(background) - 1.0f, 0.0f}}) {
        float v = value;
        chart_->AdjustValue(&v);
        EXPECT_NEAR(v, adjusted, 1e-3) << value;
    }

    // Time points of the multi-series form, plotted through the steps: the
    // red object's mean at x 3 (a whole time point), 4 (its frame) and 5
    // (one channel), and the frame count 2 of a single-series measurement;
    // the ratio of a plane to itself: the share of its pixels above 0.
    chart_->ClearChart();
    chart_->ProcessUpdateChart(image, 1, 1, 3.0);
    chart_->AddThisFrame("GFP", image, 1, 1, 4.0);
    chart_->DoSingleChannel("GFP", 0, 1, image, 1, 5.0);
    chart_->DoRatioChannel("GFP", 1, image, 1, 1, 1, 5.0);
    chart_->DoSingleChannel("GFP", image, 1);
    traces = drawn();
    ASSERT_TRUE(traces.count("Cell:r"));
    std::vector<double> xs;
    for (const QPointF& p : traces["Cell:r"]) {
        xs.push_back(p.x());
        EXPECT_NEAR(p.y(), sum / n, 1e-9 * sum / n) << p.x();
    }
    EXPECT_EQ(xs, (std::vector<double>{2, 3, 4, 5}));
    int above = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            above += pixels->contains(x, y) && plane[std::size_t(y) * kWidth + std::size_t(x)] > 0;
    const auto ratios = drawn(true);
    ASSERT_TRUE(ratios.count("Cell:r"));
    ASSERT_EQ(ratios.at("Cell:r").size(), 1u);
    EXPECT_EQ(ratios.at("Cell:r")[0], QPointF(5, double(above) / n));
}

// The drawn trace passes through the positions its points take on the
// plot area: for every pixel column between the first and the last point,
// the trace's red pixels reach the model line there within 2 pixels.
TEST_F(ChartHost, DrawnTracesLieOnTheirPoints) {
    const std::vector<int> levels = {40, 90, 20, 70, 55, 100, 30};
    const int count = int(levels.size());
    const MM_IMAGE_HANDLE image = create(kWidth, kHeight, MM_8_BIT_GREY, std::uint32_t(count));
    for (int p = 0; p < count; ++p) {
        const std::string plane(std::size_t(kWidth) * kHeight, char(levels[std::size_t(p)]));
        MM_VECTOR at{};
        at.Position[2] = std::uint32_t(p);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), std::uint32_t(plane.size())), 1);
    }
    chart_->resize(900, 420);
    chart_->StartCharting(0, 0, 0);
    for (int p = 0; p < count; ++p)
        chart_->AddThisFrame("A", image, p, 0, 0);
    QApplication::processEvents();
    chart_->Refresh();
    QApplication::processEvents();

    // The axes: x over the frames, y over the levels widened by a tenth.
    const double low = 20, high = 100, margin = (high - low) * 0.1;
    ASSERT_EQ(chart_->BottomAxis->min(), 0.0);
    ASSERT_EQ(chart_->BottomAxis->max(), double(count - 1));
    ASSERT_NEAR(chart_->LeftAxis->min(), low - margin, 1e-9);
    ASSERT_NEAR(chart_->LeftAxis->max(), high + margin, 1e-9);

    const QImage shot = chart_->ChartView->grab().toImage();
    const QRectF area =
        chart_->ChartView->mapFromScene(chart_->Chart1->mapToScene(chart_->Chart1->plotArea()))
            .boundingRect();
    const auto column = [&](double x) {
        return area.left() + x / double(count - 1) * area.width();
    };
    const auto row = [&](double y) {
        return area.top() + (high + margin - y) / (high - low + 2 * margin) * area.height();
    };
    const auto red = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        return c.red() > 200 && c.green() < 90 && c.blue() < 90;
    };
    int columns = 0, off = 0;
    for (int px = int(std::ceil(column(0))) + 2; px <= int(column(count - 1)) - 2; ++px) {
        // The model line at this column, between its two points.
        const double at = (px - area.left()) / area.width() * double(count - 1);
        const int i = std::min(int(at), count - 2);
        const double t = at - i;
        const double want =
            row(levels[std::size_t(i)] + t * (levels[std::size_t(i) + 1] - levels[std::size_t(i)]));
        int top = -1, bottom = -1;
        for (int y = int(area.top()) - 3; y <= int(area.bottom()) + 3; ++y)
            if (red(px, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        ++columns;
        if (top < 0 || want < top - 2 || want > bottom + 2) {
            if (off++ < 5)
                ADD_FAILURE() << "column " << px << ": line at " << want << ", red from " << top
                              << " to " << bottom;
        }
    }
    EXPECT_GT(columns, 300);
    EXPECT_EQ(off, 0);
}

} // namespace
