// The class counts judged by numpy.histogram over the same edges
// (minimum + k x width), with the two outer classes counted beside it.
#include "core/stats/histogram_classes.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using slidebank::FillHistogramSeries;
using slidebank::HistogramSeries;

namespace histogram_numpy_test {

// Counts and whole percentages of every class, as numpy sees them. Edges
// are rounded to `edgeDecimals` decimals when that is not negative (edges
// typed as decimals).
const char* kOracle = R"(
import sys
import numpy as np
mn, mx, bins, dec = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
v = np.array([float(t) for t in sys.stdin.read().split()])
w = (mx - mn) / bins
edges = mn + np.arange(bins + 1) * w
if dec >= 0:
    edges = np.round(edges, dec)
edges[0], edges[-1] = mn, mx
inner, _ = np.histogram(v, bins=edges)
counts = [int(np.sum(v < mn))] + [int(c) for c in inner] + [int(np.sum(v > mx))]
print(' '.join(str(c) for c in counts))
print(' '.join(str(100 * c // len(v)) for c in counts))
)";

struct OracleResult {
    std::vector<std::int64_t> counts, percents;
};

OracleResult AskNumpy(const std::vector<std::string>& valueTexts, double minimum, double maximum,
                      int bins, int edgeDecimals) {
    std::string input;
    for (const auto& t : valueTexts)
        input += t + "\n";
    char mn[40], mx[40];
    std::snprintf(mn, sizeof mn, "%.17g", minimum);
    std::snprintf(mx, sizeof mx, "%.17g", maximum);
    auto r = testsupport::runPython(
        kOracle, {mn, mx, std::to_string(bins), std::to_string(edgeDecimals)}, input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    OracleResult out;
    std::istringstream lines(r.out);
    std::string line;
    for (auto* target : {&out.counts, &out.percents}) {
        std::getline(lines, line);
        std::istringstream ls(line);
        std::int64_t c;
        while (ls >> c)
            target->push_back(c);
    }
    return out;
}

void ExpectSameAsNumpy(const std::vector<std::string>& texts, double minimum, double maximum,
                       int bins, int edgeDecimals) {
    std::vector<double> values;
    for (const auto& t : texts)
        values.push_back(std::stod(t));
    const auto oracle = AskNumpy(texts, minimum, maximum, bins, edgeDecimals);

    HistogramSeries counts, percents;
    FillHistogramSeries(counts, values, bins, maximum, minimum, false);
    FillHistogramSeries(percents, values, bins, maximum, minimum, true);
    ASSERT_EQ(oracle.counts.size(), counts.size());
    ASSERT_EQ(oracle.percents.size(), percents.size());
    for (std::size_t k = 0; k < counts.size(); ++k) {
        EXPECT_EQ(counts[k].y, oracle.counts[k]) << "class " << k;
        EXPECT_EQ(percents[k].y, oracle.percents[k]) << "class " << k;
    }
}

TEST(HistogramAgainstNumpy, RandomValuesOverManyRanges) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        double minimum, maximum;
        int bins;
        int n;
    } cases[] = {
        {0, 1, 10, 20000},       {-3.7, 12.2, 37, 20000}, {1e-6, 2e-6, 100, 20000},
        {1000, 1000.5, 7, 5000}, {0, 100, 1, 3000},       {-50, -10, 20, 9973},
    };
    std::mt19937_64 rng(20260113);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " in " << c.bins);
        const double span = c.maximum - c.minimum;
        std::uniform_real_distribution<double> dist(c.minimum - 0.2 * span, c.maximum + 0.2 * span);
        std::vector<std::string> texts;
        char buf[40];
        for (int i = 0; i < c.n; ++i) {
            std::snprintf(buf, sizeof buf, "%.17g", dist(rng));
            texts.push_back(buf);
        }
        // The ends themselves belong to the first and the last bin.
        std::snprintf(buf, sizeof buf, "%.17g", c.minimum);
        texts.push_back(buf);
        std::snprintf(buf, sizeof buf, "%.17g", c.maximum);
        texts.push_back(buf);
        ExpectSameAsNumpy(texts, c.minimum, c.maximum, c.bins, -1);
    }
}

TEST(HistogramAgainstNumpy, DecimalValuesOnDecimalEdges) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // Values with one decimal over edges every 0.1 (and every 0.3): many lie
    // exactly on an edge as typed, and numpy over decimal edges puts them in
    // the upper class, as the counting must.
    struct Case {
        double minimum, maximum;
        int bins;
    } cases[] = {{0, 10, 100}, {0, 3, 10}, {-2.5, 7.5, 100}, {1.1, 1.7, 3}, {0.1, 12.1, 40}};
    std::mt19937_64 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " in " << c.bins);
        std::uniform_int_distribution<int> tenths(int(c.minimum * 10) - 10,
                                                  int(c.maximum * 10) + 10);
        std::vector<std::string> texts;
        char buf[40];
        for (int i = 0; i < 997; ++i) {
            const int t = tenths(rng);
            std::snprintf(buf, sizeof buf, "%s%d.%d", t < 0 ? "-" : "", std::abs(t) / 10,
                          std::abs(t) % 10);
            texts.push_back(buf);
        }
        ExpectSameAsNumpy(texts, c.minimum, c.maximum, c.bins, 9);
    }
}

TEST(HistogramAgainstNumpy, PercentagesOfAHundredValues) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // 29 values in the first bin, 57 in the second, 14 above: percentages
    // that a floating-point c / N x 100 would cut to 28 and 56.
    std::vector<std::string> texts;
    for (int i = 0; i < 29; ++i)
        texts.push_back("0.25");
    for (int i = 0; i < 57; ++i)
        texts.push_back("0.75");
    for (int i = 0; i < 14; ++i)
        texts.push_back("3");
    ExpectSameAsNumpy(texts, 0, 1, 2, 9);

    std::vector<double> values;
    for (const auto& t : texts)
        values.push_back(std::stod(t));
    HistogramSeries s;
    FillHistogramSeries(s, values, 2, 1, 0, true);
    EXPECT_EQ(s[1].y, 29);
    EXPECT_EQ(s[2].y, 57);
    EXPECT_EQ(s[3].y, 14);
}

} // namespace histogram_numpy_test
