#include <gtest/gtest.h>

#include "chart_series.h"

namespace chart {
namespace {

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
