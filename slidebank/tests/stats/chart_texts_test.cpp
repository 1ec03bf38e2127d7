#include "core/stats/chart_texts.h"

#include <gtest/gtest.h>

using namespace slidebank;

TEST(ChartTexts, CaptionsAndSubTitles) {
    EXPECT_EQ(DatabaseDisplayName("Database Open: /data/run1.qdb"), "/data/run1.qdb");
    EXPECT_EQ(DatabaseDisplayName("/data/no colon.qdb"), "/data/no colon.qdb");
    EXPECT_EQ(DatabaseDisplayName("Open:/a:b"), "a:b"); // the character after ":" goes too
    EXPECT_EQ(DatabaseDisplayName("x:"), "");

    EXPECT_EQ(ChartCaption("Frequency Histogram of ", "DATA", "/data/run1.qdb", "Slide 3"),
              "Frequency Histogram of DATA : run1.qdb;Slide 3");
    EXPECT_EQ(ChartCaption("Bar Chart of ", "VFraction", "run2.qdb", ""),
              "Bar Chart of VFraction : run2.qdb");
    EXPECT_EQ(ChartSubTitle("/data/run1.qdb", "Slide 3"), "/data/run1.qdb;Slide 3");
    EXPECT_EQ(ChartSubTitle("/data/run1.qdb", ""), "/data/run1.qdb");
}

TEST(ChartTexts, PrintHeader) {
    EXPECT_EQ(ChartPrintHeader("lab\\ann", "S1", "2026-01-13 09:14:05"),
              "UserName: lab\\ann    Study: S1    2026-01-13 09:14:05");
    EXPECT_EQ(ChartPrintHeader("lab\\ann", std::nullopt, "2026-01-13 09:14:05"),
              "UserName: lab\\ann    2026-01-13 09:14:05");
}

TEST(ChartTexts, HistogramAxesAndLabels) {
    HistogramSeries s;
    FillHistogramSeries(s, std::vector{1.0, 1.5, 9.0, 12.0}, 5, 10, 0, false);
    const auto counts = HistogramAxesFor(s, 5, 10, 0, false);
    EXPECT_DOUBLE_EQ(counts.leftMaximum, 2.1);
    EXPECT_DOUBLE_EQ(counts.bottomMinimum, -2);
    EXPECT_DOUBLE_EQ(counts.bottomMaximum, 12);
    EXPECT_DOUBLE_EQ(HistogramAxesFor(s, 5, 10, 0, true).leftMaximum, 103);

    EXPECT_EQ(FrequencyAxisTitle(false), "FREQUENCY");
    EXPECT_EQ(FrequencyAxisTitle(true), "FREQUENCY (%)");
    EXPECT_EQ(BinWidthText(20, 1, 0), "Bin Width: 0.05");
    EXPECT_EQ(BinWidthText(3, 1, 0, ','), "Bin Width: 0,33");
    EXPECT_EQ(BinWidthText(4, 3, 3), "Bin Width: 0.00");
}
