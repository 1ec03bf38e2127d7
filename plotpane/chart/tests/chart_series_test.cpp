/*
 * Exercises the chart's point storage: clipping old points, the running minimum and maximum of a
 * series, thinning for drawing, and the automatic axis range with its event markers. Each test
 * builds its own store or series, so the tests share no state and can run in any order. Expected
 * values are small enough to work out by hand, except in the random test, which compares against a
 * plain scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "chart_series.h"

namespace chart {
namespace {

// The 51 points have x 0 to 50. Asking for 50 leaves 49, so x 0 and 1 go and the first one left is
// 2.
TEST(SeriesStore, HistoryKeepsOneLessThanAsked) {
    SeriesStore store;
    for (int i = 0; i < 51; ++i)
        store.addPoint(0, "Whole Image", 255, Axis::Left, {double(i), double(i)});
    store.clipHistory(50);
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store.find(0)->count(), 49u);
    EXPECT_EQ(store.find(0)->points().front().x, 2.0);
}

} // namespace
} // namespace chart

namespace chart {
namespace {

// The tracked extremes against a scan of the points, through every way
// points come and go.
TEST(SeriesStore, ExtremesFollowEveryChange) {
    // A fixed seed makes the sequence repeatable, so the step number printed on failure leads back
    // to the same state.
    std::mt19937 random(7);
    Series s(0, Axis::Left);
    double x = 0;
    for (int step = 0; step < 4000; ++step) {
        const int what = int(random() % 10);
        if (what < 6) {
            s.add({x += 1, double(int(random() % 1000) - 500)});
        } else if (what < 8) {
            // Runs without an empty check, so removeFirst has to accept a series that holds no
            // points.
            s.removeFirst();
        } else if (what == 8 && !s.empty()) {
            s.removeAtX(s.points()[random() % s.count()].x);
        } else {
            // Steps back by 0 to 49, so the point may belong in the middle or share an x with
            // another. The order check below uses <, which lets equal x values stand side by side.
            s.add({x - double(random() % 50), double(random() % 100)});
        }
        if (s.empty())
            continue;
        double low = s.points().front().y, high = low;
        for (const ChartPoint& p : s.points()) {
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        ASSERT_EQ(s.minY(), low) << step;
        ASSERT_EQ(s.maxY(), high) << step;
        ASSERT_TRUE(
            std::is_sorted(s.points().begin(), s.points().end(),
                           [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; }));
    }
}

// Series 0 sets the cut: asked for 5 it keeps 4, so everything below x 6 goes. Series 1 is short
// but still loses its point at x 2.
TEST(SeriesStore, ShortSeriesLoseTheirPointsBelowTheCommonCut) {
    SeriesStore store;
    for (int i = 0; i < 10; ++i)
        store.addPoint(0, "a", 0, Axis::Left, {double(i), 1});
    store.addPoint(1, "b", 0, Axis::Right, {2, 1});
    store.addPoint(1, "b", 0, Axis::Right, {9, 1});
    store.addEvent(0, "", false).add({1, 0});
    store.clipHistory(5);
    EXPECT_EQ(store.find(0)->count(), 4u); // x 6 .. 9
    EXPECT_EQ(store.find(1)->count(), 1u);
    EXPECT_EQ(store.size(), 2u); // the event at x 1 went with its points
    store.clipHistory(65535);
    EXPECT_EQ(store.find(0)->count(), 4u);
}

TEST(SeriesStore, LongSeriesAreDrawnAsColumnExtremes) {
    Series s(0, Axis::Left);
    for (int i = 0; i < 10000; ++i)
        s.add({double(i), double(i % 7)});
    const auto reduced = ReducedPoints(s, 0, 9999, 100);
    // Two points for each of 100 columns, plus two more, give the limit of 202.
    EXPECT_LE(reduced.size(), 202u);
    EXPECT_EQ(reduced.front().x, 0.0);
    EXPECT_EQ(reduced.back().x, 9999.0);
    double low = 1e9, high = -1e9;
    for (const auto& p : reduced) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 6.0);
    // 5000 columns at two points each have room for all 10000, so nothing is thinned.
    EXPECT_EQ(ReducedPoints(s, 0, 9999, 5000).size(), 10000u);
}

TEST(SeriesStore, AutoRangeSkipsEventsAndEmptyAxes) {
    SeriesStore store;
    EXPECT_EQ(store.autoRange(Axis::Left).maximum, 0.0);
    store.addPoint(0, "a", 0, Axis::Left, {0, 10});
    store.addPoint(0, "a", 0, Axis::Left, {1, 20});
    store.addEvent(0, "x", true).add({0, 1000});
    const AxisRange left = store.autoRange(Axis::Left);
    // The data spans 10 to 20 and gets a margin of 1, a tenth of the span, on both sides. The
    // event's y of 1000 does not count.
    EXPECT_DOUBLE_EQ(left.minimum, 9.0);
    EXPECT_DOUBLE_EQ(left.maximum, 21.0);
    store.redrawEvents(left, 0xFF0000, true, false);
    const Series& event = *store.all().back();
    // The event's single point is replaced by two at the limits of the range, which makes a line
    // across the full height of the plot.
    ASSERT_EQ(event.count(), 2u);
    EXPECT_EQ(event.points()[0].y, 9.0);
    EXPECT_EQ(event.points()[1].y, 21.0);
    EXPECT_FALSE(store.find(0)->inLegend);
}

} // namespace
} // namespace chart
