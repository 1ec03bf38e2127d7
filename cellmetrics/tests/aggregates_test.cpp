// The aggregates: the worked example, random lists against numpy, the
// logarithmic modes, the bin count rules, cells without the measure and
// values no histogram can hold.
#include "cell_list_builder.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace cellmetrics::test {

// The outer edges of a histogram, placed around the asked range whatever SelMin and SelMax are.
// The small one also stands in for the logarithm of a count of 0.
constexpr double kTinyEdge = 1.1754943508222875e-38;
constexpr double kHugeEdge = 3.4028234663852886e+38;

class Aggregates : public ::testing::Test {
protected:
    // profiles_ is built from the path of dir_, so dir_ has to be declared before it. The load
    // must leave two records behind the head, because area() and perimeter() follow the links
    // without a check.
    Aggregates() : profiles_("TARVINE_PROFILE_DIR", dir_.path().string()) {
        PSA_LoadSelection(&selection_);
    }
    // The second selection record goes first, since its only link lies in the first one. Exactly
    // two records are released here, so a test that hooks in a third must unhook and delete it
    // itself.
    ~Aggregates() override {
        PSA_FreeAggregates(&aggregates_);
        delete selection_.SelNext->SelNext;
        delete selection_.SelNext;
    }
    PSA_SELECTION& area() { return *selection_.SelNext; }
    PSA_SELECTION& perimeter() { return *selection_.SelNext->SelNext; }
    // Each call replaces the list behind aggregates_, so pointers and references taken from an
    // earlier result must not be used after it.
    int32_t calculate() {
        return PSA_CalculateAggregates(cells_.head(), &aggregates_, &selection_);
    }
    std::vector<const PSA_AGGREGATE*> aggregates() const {
        std::vector<const PSA_AGGREGATE*> all;
        for (const PSA_AGGREGATE* a = aggregates_.AggNext; a != nullptr; a = a->AggNext)
            all.push_back(a);
        return all;
    }
    // AggBins bins come with two more counts, one below the first asked edge and one from the last
    // asked edge up: 3 bins make 5 counts and 6 edges. The record must have a histogram, as the
    // arrays can be null.
    static std::vector<double> counts(const PSA_AGGREGATE& a) {
        return {a.AggBinCounts, a.AggBinCounts + a.AggBins + 2};
    }
    static std::vector<double> edges(const PSA_AGGREGATE& a) {
        return {a.AggBinEdges, a.AggBinEdges + a.AggBins + 3};
    }
    void addAreas(const std::vector<double>& values) {
        int32_t number = 1;
        for (double v : values)
            cells_.add(number++, "img", {{PSA_AREA, v}, {PSA_PERIMETER, 2 * v}});
    }

    testsupport::TempDir dir_;
    testsupport::ScopedEnv profiles_;
    PSA_SELECTION selection_{};
    PSA_AGGREGATE aggregates_{};
    CellList cells_;
};

TEST_F(Aggregates, FourCellExample) {
    addAreas({4, 1, 3, 2});
    area().SelEnable = 1;
    area().SelMin = 1;
    area().SelMax = 4;
    area().SelHistogram = 1;
    area().SelNumberOfBins = 3;
    ASSERT_EQ(calculate(), 0);
    ASSERT_EQ(aggregates().size(), 1u);
    const PSA_AGGREGATE& a = *aggregates()[0];
    EXPECT_STREQ(a.AggName, "Area");
    EXPECT_EQ(a.AggType, PSA_AREA);
    EXPECT_STREQ(a.AggUnits, "(um^2)");
    EXPECT_EQ(a.AggCount, 4);
    EXPECT_EQ(a.AggMin, 1);
    EXPECT_EQ(a.AggMax, 4);
    // The median is the sorted element at index count / 2, here 4 / 2 = 2 in 1, 2, 3, 4, so an
    // even count takes the upper middle value and not 2.5.
    EXPECT_EQ(a.AggMedian, 3);
    EXPECT_EQ(a.AggMean, 2.5);
    // Population deviation: the squared distances from 2.5 sum to 5, and the root of 5 / 4 is
    // 1.118; dividing by 3 would give 1.291.
    EXPECT_DOUBLE_EQ(a.AggSD, 1.118033988749895);
    // Both ends are excluded, so only 2 and 3 lie in range.
    EXPECT_EQ(a.AggInRange, 2);
    EXPECT_EQ(a.AggBins, 3);
    EXPECT_EQ(edges(a), (std::vector<double>{kTinyEdge, 1, 2, 3, 4, kHugeEdge}));
    // A bin takes its lower edge and not its upper one: 1, 2 and 3 open the three bins, while 4
    // falls into the last count, from 4 up.
    EXPECT_EQ(counts(a), (std::vector<double>{0, 1, 1, 1, 1}));

    // Again with nothing enabled: the old aggregates go, none come.
    area().SelEnable = 0;
    EXPECT_EQ(calculate(), 0);
    EXPECT_TRUE(aggregates().empty());
}

TEST_F(Aggregates, EmptyListAndMissingSelection) {
    area().SelEnable = 1;
    addAreas({1});
    ASSERT_EQ(calculate(), 0);
    ASSERT_EQ(aggregates().size(), 1u);
    CellList none;
    // The fixture still holds one aggregate from the call above, so this shows that the failing
    // call empties the result too.
    EXPECT_EQ(PSA_CalculateAggregates(none.head(), &aggregates_, &selection_), PSA_ERR_AGGREGATE);
    EXPECT_TRUE(aggregates().empty());

    // An empty selection list is loaded from the profile file first.
    PSA_SELECTION empty{};
    EXPECT_EQ(PSA_CalculateAggregates(cells_.head(), &aggregates_, &empty), 0);
    ASSERT_NE(empty.SelNext, nullptr);
    EXPECT_STREQ(empty.SelNext->SelNext->SelName, "Perimeter");
    EXPECT_TRUE(aggregates().empty());
    delete empty.SelNext->SelNext;
    delete empty.SelNext;
}

TEST_F(Aggregates, BinCountsAreKeptInRange) {
    addAreas({1, 2, 3});
    area().SelEnable = 1;
    area().SelHistogram = 1;
    perimeter().SelEnable = 1;
    perimeter().SelHistogram = 1;
    struct Case {
        int32_t bins;
        int32_t used;
    };
    for (const Case c :
         {Case{0, 1}, Case{-7, 1}, Case{PSA_MAX_BINS + 1, PSA_MAX_BINS}, Case{5, 5}}) {
        // The call writes the corrected count back into the selection, so it is set anew each
        // round. The perimeter's 2 shows that correcting one record leaves the other alone.
        area().SelNumberOfBins = c.bins;
        perimeter().SelNumberOfBins = 2;
        ASSERT_EQ(calculate(), 0) << c.bins;
        EXPECT_EQ(area().SelNumberOfBins, c.used) << c.bins;
        EXPECT_EQ(aggregates()[0]->AggBins, c.used) << c.bins;
        EXPECT_EQ(aggregates()[1]->AggBins, 2) << c.bins;
        EXPECT_STREQ(aggregates()[1]->AggUnits, "(um)");
    }
}

TEST_F(Aggregates, LogarithmicCountsAndBins) {
    std::vector<double> values(100, 5.0);
    values.push_back(50.0);
    addAreas(values);
    area().SelEnable = 1;
    area().SelHistogram = 1;
    area().SelNumberOfBins = 2;
    area().SelMin = 1;
    area().SelMax = 100;
    area().SelFrequencyLog10 = 1;
    area().SelParameterLog10 = 1;
    ASSERT_EQ(calculate(), 0);
    const PSA_AGGREGATE& a = *aggregates()[0];
    const std::vector<double> e = edges(a);
    EXPECT_EQ(e[0], kTinyEdge);
    // The range is split evenly in the logarithm: log10 of 1 and 100 are 0 and 2, the step for two
    // bins is 1, and the powers of ten give 1, 10 and 100.
    EXPECT_DOUBLE_EQ(e[1], 1);
    EXPECT_DOUBLE_EQ(e[2], 10);
    EXPECT_DOUBLE_EQ(e[3], 100);
    EXPECT_EQ(e[4], kHugeEdge);
    // The hundred fives lie in 1..10 and give log10(100) = 2, the single 50 gives log10(1) = 0. An
    // empty bin has no logarithm and takes the small edge value, which keeps it apart from a bin
    // of one.
    EXPECT_EQ(counts(a), (std::vector<double>{kTinyEdge, 2, 0, kTinyEdge}));

    // Non-positive ends take the small stand-in for their logarithm: the
    // bins then collapse onto 10^tiny = 1.
    area().SelMin = 0;
    area().SelMax = -3;
    area().SelFrequencyLog10 = 0;
    ASSERT_EQ(calculate(), 0);
    const PSA_AGGREGATE& b = *aggregates()[0];
    EXPECT_EQ(edges(b), (std::vector<double>{kTinyEdge, 1, 1, 1, kHugeEdge}));
    EXPECT_EQ(counts(b), (std::vector<double>{0, 0, 0, 101}));
}

TEST_F(Aggregates, ValuesBeyondTheLastEdge) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    addAreas({nan, kHugeEdge, 2.5, inf, -inf, 1e300, nan, 0.5});
    area().SelEnable = 1;
    area().SelHistogram = 1;
    area().SelNumberOfBins = 2;
    area().SelMin = 1;
    area().SelMax = 3;
    ASSERT_EQ(calculate(), 0);
    const PSA_AGGREGATE& a = *aggregates()[0];
    EXPECT_EQ(a.AggCount, 8);
    EXPECT_EQ(a.AggMin, -inf);
    EXPECT_TRUE(std::isnan(a.AggMax));
    // The sorted order is -inf, 0.5, 2.5, the huge edge, 1e300, inf, nan, nan. Index 8 / 2 = 4 is
    // therefore 1e300, and the maximum, the last element, is NaN.
    EXPECT_EQ(a.AggMedian, 1e300);
    EXPECT_EQ(a.AggInRange, 1);
    // -inf and 0.5 go to the first count, though -inf lies below even the smallest edge. The last
    // count takes the huge edge itself, 1e300, inf and both NaNs, so the counts still add up to 8.
    EXPECT_EQ(counts(a), (std::vector<double>{2, 0, 1, 5}));
}

TEST_F(Aggregates, CellsWithoutTheMeasureAreLeftOut) {
    cells_.add(1, "a", {{PSA_AREA, 2.0}, {PSA_PERIMETER, 10.0}});
    cells_.add(2, "b", {{PSA_AREA, 4.0}});
    cells_.add(3, "c", {{PSA_AREA, 6.0}, {PSA_PERIMETER, 30.0}});
    // The trip through the file matters: the writer pads the shorter cell b to two measures, and
    // the reader hands the padding back as a record of type PSA_MEASURE_NONE, which must not count
    // as a perimeter of 0.
    const std::string file = (dir_ / "cells.psa").string();
    ASSERT_EQ(PSA_WriteCellMeasures(cells_.head(), file.c_str()), 0);
    CellList read;
    ASSERT_EQ(PSA_ReadCellMeasures(file.c_str(), read.head()), 0);
    ASSERT_EQ(CellList::measures(*read.cells()[1]).back().first, PSA_MEASURE_NONE);

    area().SelEnable = 1;
    perimeter().SelEnable = 1;
    perimeter().SelHistogram = 1;
    auto* third =
        new PSA_SELECTION{"Shape Factor", PSA_SHAPE_FACTOR, 1, 1, 4, 2.0, 0.0, 0, 0, nullptr};
    perimeter().SelNext = third;
    ASSERT_EQ(PSA_CalculateAggregates(read.head(), &aggregates_, &selection_), 0);
    perimeter().SelNext = nullptr;
    delete third;
    ASSERT_EQ(aggregates().size(), 3u);
    // Cells read from a file carry no unit texts.
    EXPECT_STREQ(aggregates()[0]->AggUnits, "(^2)");
    EXPECT_EQ(aggregates()[0]->AggCount, 3);
    const PSA_AGGREGATE& p = *aggregates()[1];
    EXPECT_EQ(p.AggCount, 2);
    EXPECT_EQ(p.AggMin, 10.0);
    EXPECT_EQ(p.AggMean, 20.0);
    EXPECT_EQ(p.AggSD, 10.0);
    const PSA_AGGREGATE& none = *aggregates()[2];
    EXPECT_STREQ(none.AggName, "Shape Factor");
    EXPECT_STREQ(none.AggUnits, "");
    EXPECT_EQ(none.AggCount, 0);
    EXPECT_EQ(none.AggMean, 0.0);
    EXPECT_EQ(none.AggBinCounts, nullptr);
    EXPECT_EQ(none.AggBinEdges, nullptr);
}

TEST_F(Aggregates, LongUnitTextsAreCut) {
    cells_.add(1, "a", {{PSA_AREA, 1.0}}, std::string(100, 'u').c_str());
    area().SelEnable = 1;
    ASSERT_EQ(calculate(), 0);
    // The whole text would be a bracket, 100 letters and ^2); only 63 characters are kept, so the
    // closing bracket is lost.
    EXPECT_EQ(std::string(aggregates()[0]->AggUnits), "(" + std::string(62, 'u'));
}

TEST_F(Aggregates, RandomListsAgainstNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // numpy's statistics and searchsorted over edges made by the same
    // running sum: count k holds edge k <= v < edge k + 1.
    const char* const oracle = R"PY(
import sys, math, numpy as np
vals = np.array([float(x) for x in sys.stdin.read().split()])
lo, hi, b, plog = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
s = np.sort(vals)
inner = [lo, hi]
if plog:
    inner = [math.log10(lo) if lo > 0 else 1.1754943508222875e-38,
             math.log10(hi) if hi > 0 else 1.1754943508222875e-38]
step = (inner[1] - inner[0]) / b
e, x = [], inner[0]
for i in range(b + 1):
    e.append(10.0 ** x if plog else x)
    x += step
c = np.bincount(np.searchsorted(np.array(e), s, side='right'), minlength=b + 2)
print(len(s), repr(s[len(s) // 2]), repr(s[0]), repr(s[-1]), repr(float(s.mean())),
      repr(float(s.std(ddof=0))), int(((s > lo) & (s < hi)).sum()))
print(' '.join(str(int(v)) for v in c))
print(' '.join(repr(v) for v in e))
)PY";
    std::mt19937 random(44);
    for (int round = 0; round < 6; ++round) {
        CellList list;
        const int n = 1 + int(random() % 400);
        const bool logBins = round % 2 == 1;
        std::lognormal_distribution<double> spread(1.0, 1.5);
        std::ostringstream input;
        input.precision(17);
        for (int i = 0; i < n; ++i) {
            // Round 4 uses whole numbers from 0 to 4: many duplicates, and values exactly on the
            // first edge at 1, which must go to the bin above it.
            const double v = round == 4 ? double(random() % 5) : spread(random);
            list.add(i + 1, "r", {{PSA_AREA, v}});
            input << v << "\n";
        }
        area().SelEnable = 1;
        area().SelHistogram = 1;
        area().SelNumberOfBins = 1 + int(random() % 30);
        area().SelMin = logBins ? 0.5 : 1.0;
        area().SelMax = logBins ? 40.0 : 12.0;
        area().SelParameterLog10 = logBins ? 1 : 0;
        ASSERT_EQ(PSA_CalculateAggregates(list.head(), &aggregates_, &selection_), 0);
        const PSA_AGGREGATE& a = *aggregates()[0];

        std::ostringstream args[4];
        args[0].precision(17);
        args[1].precision(17);
        args[0] << area().SelMin;
        args[1] << area().SelMax;
        const auto result =
            testsupport::runPython(oracle,
                                   {args[0].str(), args[1].str(),
                                    std::to_string(area().SelNumberOfBins), logBins ? "1" : "0"},
                                   input.str());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::istringstream out(result.out);
        int count = 0;
        int inRange = 0;
        double median = 0, lo = 0, hi = 0, mean = 0, sd = 0;
        out >> count >> median >> lo >> hi >> mean >> sd >> inRange;
        EXPECT_EQ(a.AggCount, count);
        // Median, minimum and maximum are elements of the list and compare exactly; mean and
        // deviation come from sums, whose rounding depends on the order of adding, so they get a
        // tolerance.
        EXPECT_EQ(a.AggMedian, median);
        EXPECT_EQ(a.AggMin, lo);
        EXPECT_EQ(a.AggMax, hi);
        EXPECT_NEAR(a.AggMean, mean, 1e-12 * std::abs(mean));
        EXPECT_NEAR(a.AggSD, sd, 1e-9 * sd + 1e-300);
        EXPECT_EQ(a.AggInRange, inRange);
        std::vector<double> wantCounts(std::size_t(a.AggBins) + 2);
        for (double& c : wantCounts)
            out >> c;
        EXPECT_EQ(counts(a), wantCounts) << "round " << round;
        // The oracle prints only the AggBins + 1 inner edges, so the two fixed outer ones at index
        // 0 and AggBins + 2 are left out.
        for (int i = 1; i <= a.AggBins + 1; ++i) {
            double edge = 0;
            out >> edge;
            EXPECT_DOUBLE_EQ(a.AggBinEdges[i], edge) << "round " << round << " edge " << i;
        }
    }
}

} // namespace cellmetrics::test
