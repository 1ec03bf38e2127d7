// The rows of the 3-D histogram: one shared range over every dataset, class
// counts that agree with numpy.histogram over the same edges, percentages
// per row and the axes.
#include "core/stats/histogram_3d.h"

#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <testsupport/testsupport.h>

using namespace slidebank;

TEST(Histogram3d, SharedRangeTakesEveryDatasetAndZeroForAnEmptyOne) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SharedValueRange({{3, 5}, {4, 9}, {2, nan}}), (DataRange{2, 9}));
    // An empty dataset, or one whose values are all missing, brings 0 in.
    EXPECT_EQ(SharedValueRange({{3, 5}, {}}), (DataRange{0, 5}));
    EXPECT_EQ(SharedValueRange({{nan}, {3, 5}}), (DataRange{0, 5}));
    EXPECT_EQ(SharedValueRange({}), (DataRange{0, 0}));
}

TEST(Histogram3dNumpy, FiveRowsCountAsNumpyHistogram) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // Five doses of different spread: each a deterministic sequence.
    std::vector<std::vector<double>> datasets;
    std::vector<std::string> titles;
    for (int d = 0; d < 5; ++d) {
        std::vector<double> v;
        for (int i = 0; i < 40 + 10 * d; ++i)
            v.push_back(((i * 37 + d * 11) % 101) * (0.2 + 0.1 * d));
        datasets.push_back(v);
        titles.push_back((d < 3 ? "a.qdb:" : "b.qdb:") + std::to_string(d));
    }
    const DataRange range = SharedValueRange(datasets);
    const int bins = 12;
    const Histogram3d h =
        CountHistogramRows(titles, datasets, bins, range.maximum, range.minimum, false);
    ASSERT_EQ(h.rows.size(), 5u);

    std::ostringstream script;
    script << "import numpy as np\nrows = [";
    for (const auto& v : datasets) {
        script << "[";
        for (double x : v)
            script << x << ",";
        script << "],";
    }
    script << "]\nlo = min(min(r) for r in rows)\nhi = max(max(r) for r in rows)\n"
              "edges = np.linspace(lo, hi, "
           << bins + 1
           << ")\n"
              "for r in rows:\n"
              "    c, _ = np.histogram(np.array(r), bins=edges)\n"
              "    print(' '.join(str(int(x)) for x in c))\n";
    const auto r = testsupport::runPython(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::int64_t highest = 0;
    for (std::size_t row = 0; row < 5; ++row) {
        SCOPED_TRACE(titles[row]);
        EXPECT_EQ(h.rows[row].title, titles[row]);
        const auto& classes = h.rows[row].classes;
        ASSERT_EQ(classes.size(), std::size_t(bins + 2));
        EXPECT_EQ(classes.front().y, 0); // nothing below the shared range
        EXPECT_EQ(classes.back().y, 0);  // nor above it
        for (int k = 1; k <= bins; ++k) {
            std::int64_t want = -1;
            lines >> want;
            EXPECT_EQ(classes[k].y, want) << "bin " << k;
            highest = std::max(highest, classes[k].y);
        }
    }
    EXPECT_EQ(h.highestClass, highest);
    const HistogramAxes axes = Histogram3dAxes(h, bins, range.maximum, range.minimum, false);
    const double w = (range.maximum - range.minimum) / bins;
    EXPECT_DOUBLE_EQ(axes.leftMaximum, 1.05 * double(highest));
    EXPECT_DOUBLE_EQ(axes.bottomMinimum, range.minimum - w);
    EXPECT_DOUBLE_EQ(axes.bottomMaximum, range.maximum + w);
}

TEST(Histogram3d, PercentagesArePerRow) {
    const Histogram3d h = CountHistogramRows({"a", "b"}, {{1, 1, 1, 2}, {1, 2}}, 2, 2, 1, true);
    ASSERT_EQ(h.rows.size(), 2u);
    EXPECT_EQ(h.rows[0].classes[1].y, 75);
    EXPECT_EQ(h.rows[0].classes[2].y, 25);
    EXPECT_EQ(h.rows[1].classes[1].y, 50);
    EXPECT_EQ(h.rows[1].classes[2].y, 50);
    EXPECT_EQ(Histogram3dAxes(h, 2, 2, 1, true).leftMaximum, 103);
    // A range the user inverted is never counted.
    EXPECT_THROW(CountHistogramRows({"a"}, {{1}}, 2, 1, 2, false), HistogramRangeError);
}
