// The shared descriptive statistics: the worked examples, the clamped
// one-pass deviations, the empty results over a mean of 0, and the
// percentile index against numpy's extended precision.
#include "core/stats/descriptive_stats.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <testsupport/testsupport.h>

using namespace slidebank;

namespace descriptive_stats_test {

Moments Of(std::initializer_list<double> values) {
    Moments m;
    for (double v : values)
        m.Add(v);
    return m;
}

TEST(DescriptiveStats, WorkedExamples) {
    const Moments a = Of({2, 4, 6});
    EXPECT_DOUBLE_EQ(a.Mean(), 4);
    const double sd = PopulationSd(a);
    EXPECT_NEAR(sd, std::sqrt(8.0 / 3.0), 1e-12);
    EXPECT_NEAR(StandardError(sd, a.n), 0.942809, 1e-6);
    EXPECT_NEAR(*Dispersion(sd, a.Mean()), 0.666667, 1e-6);
    EXPECT_NEAR(*CoefficientOfVariation(sd, a.Mean()), 0.408248, 1e-6);

    const double sample = SampleSd(a);
    EXPECT_NEAR(sample, 2.0, 1e-12);
    EXPECT_NEAR(StandardError(sample, a.n), 1.154701, 1e-6);
    EXPECT_NEAR(*Dispersion(sample, a.Mean()), 1.0, 1e-12);
    EXPECT_NEAR(*CoefficientOfVariation(sample, a.Mean()), 0.5, 1e-12);
}

TEST(DescriptiveStats, DegenerateCases) {
    struct Case {
        const char* what;
        Moments m;
    };
    const Case cases[] = {
        {"no value", Of({})},
        {"one value", Of({7})},
        // n*sum(x^2) - sum(x)^2 is -1.8e-17 here: a NaN without the clamp.
        {"seven times 0.3", Of({0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PopulationSd(c.m), 0);
        EXPECT_EQ(SampleSd(c.m), 0);
        EXPECT_EQ(StandardError(PopulationSd(c.m), c.m.n), 0);
        EXPECT_EQ(Dispersion(0, c.m.Mean()), 0.0);
        EXPECT_EQ(CoefficientOfVariation(0, c.m.Mean()), 0.0);
    }
    // A spread around a mean of 0 has no H or CV.
    const Moments zero = Of({-1, 1});
    EXPECT_EQ(zero.Mean(), 0);
    EXPECT_GT(PopulationSd(zero), 0);
    EXPECT_FALSE(Dispersion(PopulationSd(zero), 0).has_value());
    EXPECT_FALSE(CoefficientOfVariation(PopulationSd(zero), 0).has_value());
}

TEST(DescriptiveStats, PercentileIndexExamples) {
    struct Case {
        std::size_t n;
        double p;
        std::size_t index;
    };
    const Case cases[] = {
        {4, 50, 2},
        {4, 25, 1},
        {10, 10, 0},
        {20, 20, 3},
        {100, 95, 95},
        {100, 99, 98},
        {20, 5, 0},
        {10, 50, 5},
        {3, 99.9, 2},
        {1, 50, 0},
        // Percentages outside 0 < p <= 99.9 stay within the values.
        {5, 0, 0},
        {5, -5, 0},
        {5, 100, 4},
        {5, 250, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentileIndex(c.n, c.p), c.index) << c.n << " at " << c.p;

    std::vector<double> values{4, 1, 3, 2};
    EXPECT_EQ(PercentileValue(values, 50), 3.0);
    EXPECT_EQ(PercentileValue(values, 25), 2.0);
    std::vector<double> none;
    EXPECT_FALSE(PercentileValue(none, 50).has_value());
    EXPECT_EQ(MidpointAverage(2, 3), 2.5);
    EXPECT_EQ(MidpointStep(2, 3), 2.5);
}

TEST(DescriptiveStats, PercentileIndexAgreesWithNumpyLongDouble) {
    std::ostringstream script;
    script << "import numpy as np\n"
              "out = []\n"
              "for n in range(1, 121):\n"
              "    for p in [0.5, 1, 5, 10, 12.5, 20, 25, 33.3, 50, 60, 75, 90, 95, 99, 99.9]:\n"
              "        i = int((np.longdouble('0.01') * np.longdouble(p)) * np.longdouble(n))\n"
              "        out.append('%d %r %d' % (n, p, min(max(i, 0), n - 1)))\n"
              "print('\\n'.join(out))\n";
    const auto r = testsupport::runPython(script.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t n = 0, expected = 0;
    double p = 0;
    int checked = 0;
    while (lines >> n >> p >> expected) {
        EXPECT_EQ(PercentileIndex(n, p), expected) << n << " at " << p;
        ++checked;
    }
    EXPECT_EQ(checked, 120 * 15);
}

} // namespace descriptive_stats_test
