#include "core/stats/histogram_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using slidebank::CountHistogramClasses;
using slidebank::FillHistogramSeries;
using slidebank::HistogramPercentages;
using slidebank::HistogramRangeError;
using slidebank::HistogramSeries;
using Counts = std::vector<std::int64_t>;

TEST(HistogramClasses, CountsEachValueIntoItsClass) {
    struct Case {
        const char* what;
        std::vector<double> values;
        int bins;
        double maximum, minimum;
        Counts expected;
    } cases[] = {
        {"width 2: lower edge in, maximum in the last bin, outer classes",
         {0, 1.9, 2, 9.99, 10, 10.5, -1},
         5,
         10,
         0,
         {1, 2, 1, 0, 0, 2, 1}},
        {"width 0.5", {0.3, 0.7}, 2, 1, 0, {0, 1, 1, 0}},
        {"minimum equal to maximum: one bin of zero width",
         {3, 3, 2.9, 3.1, 3},
         4,
         3,
         3,
         {1, 3, 0, 0, 0, 1}},
        {"one bin", {-5, 0, 0.5, 1, 6}, 1, 1, 0, {1, 3, 1}},
        {"negative range", {-10, -7.5, -5.01, -5, -0.1, 0}, 2, 0, -10, {0, 3, 3, 0}},
        {"no values", {}, 3, 1, 0, {0, 0, 0, 0, 0}},
        {"infinities fall outside, NaN is a missing value",
         {-INFINITY, INFINITY, NAN, 0.5},
         1,
         1,
         0,
         {1, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountHistogramClasses(c.values, c.bins, c.maximum, c.minimum), c.expected)
            << c.what;
}

TEST(HistogramClasses, ValueOnAnEdgeOfDecimalInputCountsInTheUpperClass) {
    // 0.3 / 0.1 is 2.9999999999999996 in doubles; the value still lies on
    // the edge of the fourth bin, as typed.
    EXPECT_EQ(CountHistogramClasses(std::vector{0.3}, 10, 1, 0),
              (Counts{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

    // Every tenth from 0 to 1, read from its decimal text, in its own bin;
    // 1 (the maximum) joins 0.9.
    std::vector<double> tenths;
    for (const char* text :
         {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"})
        tenths.push_back(std::stod(text));
    EXPECT_EQ(CountHistogramClasses(tenths, 10, 1, 0),
              (Counts{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0}));

    // Decimal edges away from zero: 1.1 .. 1.7 in steps of 0.2 from 1.1.
    EXPECT_EQ(CountHistogramClasses(std::vector{1.1, 1.3, 1.5, 1.7}, 3, 1.7, 1.1),
              (Counts{0, 1, 1, 2, 0}));

    // A value clearly below an edge stays in the lower bin.
    EXPECT_EQ(CountHistogramClasses(std::vector{0.3 - 1e-7}, 10, 1, 0),
              (Counts{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(HistogramClasses, PercentagesAreWholeAndExact) {
    EXPECT_EQ(HistogramPercentages({1, 2}, 3), (Counts{33, 66}));
    EXPECT_EQ(HistogramPercentages({29, 71}, 100), (Counts{29, 71}));
    EXPECT_EQ(HistogramPercentages({7, 0}, 7), (Counts{100, 0}));
    EXPECT_EQ(HistogramPercentages({57, 43}, 100), (Counts{57, 43})); // 0.57 * 100 is 56.99...
    EXPECT_EQ(HistogramPercentages({0, 0}, 0), (Counts{0, 0}));
}

TEST(HistogramClasses, RefusesRangesThatCannotBeCounted) {
    const std::vector<double> values{1, 2, 3};
    struct Case {
        int bins;
        double maximum, minimum;
        const char* message;
    } cases[] = {
        {10, 1, 2, "Minimum value must be less than maximum value"},
        {10, NAN, 0, "Minimum value must be less than maximum value"},
        {10, 1, -INFINITY, "Minimum value must be less than maximum value"},
        {10, 1.5e308, -1.5e308, "The range is too wide to count"},
        {0, 1, 0, "Number of bins must be between 1 and 1000000"},
        {-3, 1, 0, "Number of bins must be between 1 and 1000000"},
        {1'000'001, 1, 0, "Number of bins must be between 1 and 1000000"},
    };
    for (const auto& c : cases) {
        HistogramSeries target;
        try {
            FillHistogramSeries(target, values, c.bins, c.maximum, c.minimum, false);
            ADD_FAILURE() << "accepted bins " << c.bins << " range " << c.minimum << ".."
                          << c.maximum;
        } catch (const HistogramRangeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(target.empty());
    }
}

TEST(HistogramSeries, PointsInAscendingOrderWithTheirLabels) {
    HistogramSeries s;
    FillHistogramSeries(s, std::vector{0.3, 0.7, -2.0}, 2, 1, 0, false);
    EXPECT_EQ(s, (HistogramSeries{
                     {-0.25, 1, "<0"}, {0.25, 1, "0.25"}, {0.75, 1, "0.75"}, {1.25, 0, ">1"}}));

    HistogramSeries w;
    FillHistogramSeries(w, std::vector{4.0, 11.0}, 5, 10, 0, true);
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(w.front().label, "<0");
    EXPECT_EQ(w[3].label, "5.00");
    EXPECT_EQ(w[3].y, 50);
    EXPECT_EQ(w.back().x, 11);
    EXPECT_EQ(w.back().y, 50);
}

TEST(HistogramSeries, ZeroWidthPutsEveryPointOnTheRange) {
    HistogramSeries s;
    FillHistogramSeries(s, std::vector{3.0, 3.0, 1.0}, 2, 3, 3, false);
    ASSERT_EQ(s.size(), 4u);
    for (const auto& p : s)
        EXPECT_EQ(p.x, 3);
    EXPECT_EQ(s[0].label, "<3");
    EXPECT_EQ(s[1].label, "3.00");
    EXPECT_EQ(s[3].label, ">3");
    EXPECT_EQ(s[0].y, 1);
    EXPECT_EQ(s[1].y, 2);
}

TEST(HistogramSeries, PercentOfAllValuesIncludingTheOuterClasses) {
    HistogramSeries s;
    FillHistogramSeries(s, std::vector{-1.0, 0.5, 0.6}, 1, 1, 0, true);
    EXPECT_EQ(s[0].y, 33);
    EXPECT_EQ(s[1].y, 66);
    EXPECT_EQ(s[2].y, 0);

    HistogramSeries empty;
    FillHistogramSeries(empty, {}, 4, 1, 0, true);
    ASSERT_EQ(empty.size(), 6u);
    for (const auto& p : empty)
        EXPECT_EQ(p.y, 0);
}

TEST(HistogramSeries, LabelsUseTheUsersDecimalSeparator) {
    HistogramSeries s;
    FillHistogramSeries(s, {}, 2, 2.5, 0.5, false, ',');
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].label, "<0,5");
    EXPECT_EQ(s[1].label, "1,00");
    EXPECT_EQ(s[2].label, "2,00");
    EXPECT_EQ(s[3].label, ">2,5");
}

TEST(HistogramSeries, AppendsToWhatTheTargetHolds) {
    HistogramSeries s{{0, 9, "kept"}};
    FillHistogramSeries(s, std::vector{0.5}, 1, 1, 0, false);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].label, "kept");
}
