// The arithmetic of the contrast dialog and its min/max controls, by table.
#include "contrast_maths.h"
#include "histo_chart.h"
#include "number_text.h"

#include "testsupport/testsupport.h"

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

using namespace tonescale;

// Small and large magnitudes go to an exponent. From 12.5 up to 123456.7 the decimals shrink as
// the whole part grows, so seven digits are shown: 12.5 gives five decimals, 1234.5 gives three.
// Below ten there are six decimals, and 1e-40 prints as plain zero instead of with an exponent.
TEST(ContrastNumbers, FormatByMagnitude) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.000000"},      {0.5, "0.500000"},        {-2.25, "-2.250000"},
        {0.0005, "0.000500"},   {0.00005, "5.000E-05"},   {12.5, "12.50000"},
        {123.25, "123.2500"},   {1234.5, "1234.500"},     {-12345.5, "-12345.50"},
        {123456.7, "123456.7"}, {1234567.0, "1.235E+06"}, {1e-40, "0.000000"},
        {65535.0, "65535.00"},  {255.0, "255.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistogramNumberText(c.value), c.text) << c.value;
}

TEST(ContrastNumbers, TypedNumbers) {
    EXPECT_EQ(ParseTypedNumber(" 2.5 "), 2.5);
    EXPECT_EQ(ParseTypedNumber("+20"), 20.0);
    EXPECT_EQ(ParseTypedNumber("-1e3"), -1000.0);
    // Each of these must give an empty optional, not a partial number: "2.5x" is not cut to 2.5, a
    // decimal comma is refused, and so are "nan" and "inf", which the C library's own parser would
    // accept.
    for (const char* bad : {"", "abc", "2.5x", "1,5", "nan", "inf", "  "})
        EXPECT_FALSE(ParseTypedNumber(bad).has_value()) << bad;
    EXPECT_EQ(GeneralNumberText(1.5), "1.5");
    // The double sum is 0.30000000000000004, so this holds only while the text is rounded to fewer
    // digits than a double carries.
    EXPECT_EQ(GeneralNumberText(0.1 + 0.2), "0.3");
    // The exponent has no padding here, unlike the E-05 that HistogramNumberText writes.
    EXPECT_EQ(GeneralNumberText(1.5e-5), "1.5E-5");
    // With true as the first argument the caption is empty even though a name and a wavelength are
    // given.
    EXPECT_EQ(RowCaption(true, "DAPI", 1, "nm"), "");
    EXPECT_EQ(RowCaption(false, "DAPI", 461.5, "nm"), "DAPI (461.5 nm)");
}

// The 7 passed in is the fallback for text that is not a whole number, which includes "1.5" and
// the empty string. Numbers are limited to 1..99 instead of refused: "250%" gives 99, "-4%" gives
// 1, and a digit string too long for an integer still gives 99.
TEST(ContrastNumbers, SmoothingThresholdText) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"250%", 99}, {"0", 1},   {"abc", 7}, {" 12% ", 12}, {"-4%", 1},
                 {"100", 99},  {"99", 99}, {"1.5", 7}, {"", 7},       {"99999999999999999999", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(SmoothingThresholdFromText(c.text, 7), c.value) << c.text;
}

// The unit becomes 2 just above 20000 levels. The spinner then counts pairs of levels: 20001 / 2
// is 10000 in whole numbers, so its top is 9999 and the largest step is a quarter of that count,
// 2500. At 20000 the unit is still 1, with 19999 and 5000.
TEST(ContrastLevels, RangeLimitsAndStepUnit) {
    const struct {
        int levels;
        double unit;
        int spinMax, stepMax;
    } cases[] = {
        {65536, 2.0, 32767, 8192}, {20001, 2.0, 9999, 2500}, {20000, 1.0, 19999, 5000},
        {256, 1.0, 255, 64},       {4096, 1.0, 4095, 1024},  {16384, 1.0, 16383, 4096},
    };
    for (const auto& c : cases) {
        const RangeLimits r = RangeLimitsFor(c.levels);
        EXPECT_EQ(r.stepUnit, c.unit) << c.levels;
        EXPECT_EQ(r.spinnerMax, c.spinMax) << c.levels;
        EXPECT_EQ(r.stepMax, c.stepMax) << c.levels;
    }
}

// The position passed in already includes the spinner's own move by one, so that one is taken back
// before the step is added: 11 after an upward click means 10, and 10 + 5 is 15. With a step of 1
// the position stays as it is. Results are held to the limits, so 254 upward would reach 258 and
// gives 255.
TEST(ContrastLevels, SpinnerClicksMoveOnFromWhereTheSpinnerAlreadyIs) {
    EXPECT_EQ(SpinnerClickPosition(11, 5, true, 0, 255), 15);
    EXPECT_EQ(SpinnerClickPosition(9, 5, false, 0, 255), 5);
    EXPECT_EQ(SpinnerClickPosition(254, 5, true, 0, 255), 255);
    EXPECT_EQ(SpinnerClickPosition(2, 5, false, 0, 255), 0);
    EXPECT_EQ(SpinnerClickPosition(7, 1, true, 0, 255), 7);
    // With a unit of 2 the highest spinner position is level 65534, one below the top level 65535.
    EXPECT_EQ(SpinnerLevel(32767, 2.0), 65534);
}

TEST(ContrastLevels, ValuesAndLevels) {
    LevelScale s{256, 0.5, -10};
    EXPECT_EQ(s.valueOf(4), -8);
    // (-8.9 + 10) / 0.5 is 2.2, and the fraction is dropped.
    EXPECT_EQ(s.levelOf(-8.9), 2);
    EXPECT_EQ(s.levelOf(-10.9), -1); // truncated toward zero
    // The upper limit is the value of the last level, 255 * 0.5 - 10 = 117.5, not that of level
    // 256.
    EXPECT_EQ(s.checkValueRange(1000), s.valueOf(255));
    EXPECT_EQ(s.checkValueRange(-1000), -10);
    // A value within the range is returned as it is, not moved to the nearest level; here levels
    // lie 0.5 apart.
    EXPECT_EQ(s.checkValueRange(3.3), 3.3);
    LevelScale zero{256, 0.0, 5};
    EXPECT_EQ(zero.levelOf(9.5), 4); // a scale of 0 counts as 1.0
}

// The flags matter only for the pixel types they belong to. For 12-bit grey the first flag wins
// over the second, giving 1024 when both are set, while 16-bit grey ignores those two and drops to
// 16384 levels only for the third.
TEST(ContrastLevels, ChannelRangeByPixelType) {
    const struct {
        int type;
        BitStates states;
        int levels;
    } cases[] = {
        {MM_8_BIT_GREY, {}, 256},
        {MM_8_BIT_BINARY, {}, 256},
        {MM_24_BIT_COLOUR, {}, 256},
        {MM_32_BIT_REVCOLOUR, {}, 256},
        {MM_12_BIT_GREY, {true, true, false}, 1024},
        {MM_12_BIT_GREY, {false, true, false}, 2048},
        {MM_12_BIT_GREY, {}, 4096},
        {MM_16_BIT_GREY, {false, false, true}, 16384},
        {MM_16_BIT_GREY, {true, true, false}, 65536},
    };
    for (const auto& c : cases) {
        const auto r = ChannelRange(c.type, c.states);
        // Stops the test here on an empty result, because the lines below dereference it.
        ASSERT_TRUE(r.has_value()) << c.type;
        EXPECT_EQ(r->levels, c.levels) << c.type;
        EXPECT_EQ(r->binLow, 0);
        EXPECT_EQ(r->binHigh, c.levels - 1);
        EXPECT_EQ(r->scale, 1.0);
        EXPECT_EQ(r->offset, 0.0);
    }
    // Types without a fixed integer range, and numbers that are no listed type, give no range at
    // all instead of a default one.
    for (int t : {int(MM_1_BIT_BINARY), int(MM_32_BIT_GREY), int(MM_64_BIT_FLOAT), 16, 99})
        EXPECT_FALSE(ChannelRange(t, {}).has_value()) << t;
}

// The map is widened by half its width on each side: 10..20 becomes 5..25, and those 20 units are
// shared among 65536 levels. Equal ends would leave a width of zero and so a scale of zero, which
// is why they are moved apart first.
TEST(ContrastLevels, FloatRowsSpanTwiceTheMap) {
    const ChannelLevels a = FloatRowLevels(10, 20);
    EXPECT_EQ(a.levels, 65536);
    EXPECT_EQ(a.offset, 5);
    EXPECT_EQ(a.scale, 20.0 / 65536);
    EXPECT_EQ(a.binLow, 5);
    EXPECT_EQ(a.binHigh, 25);
    const ChannelLevels b = FloatRowLevels(7, 7);
    // Widened to 6.999 .. 7.001: the histogram spans 6.998 .. 7.002.
    EXPECT_NEAR(b.offset, 6.998, 1e-12);
    // Compared with a tolerance because 0.001 has no exact binary form.
    EXPECT_NEAR(b.binHigh, 7.002, 1e-12);
    EXPECT_NEAR(b.scale * 65536, 0.004, 1e-12);
}

// The bar position is the coefficient times 100, held to 10..800, and the text is made from the
// position and not from the coefficient. So 20 shows as 8.00, and 2.345 lands on 235 and shows as
// 2.35.
TEST(ContrastCoefficients, TrackBarAndText) {
    const struct {
        double c;
        int position;
        const char* text;
    } cases[] = {
        {1.0, 100, "1.00"}, {2.5, 250, "2.50"}, {8.0, 800, "8.00"},   {20, 800, "8.00"},
        {0.1, 10, "0.10"},  {0.01, 10, "0.10"}, {2.345, 235, "2.35"}, {0.45, 45, "0.45"},
    };
    for (const auto& c : cases) {
        const CoefficientBar bar = CoefficientBarFor(c.c);
        EXPECT_EQ(bar.minimum, 10);
        EXPECT_EQ(bar.maximum, 800);
        EXPECT_EQ(bar.frequency, 39);
        EXPECT_EQ(bar.position, c.position) << c.c;
        EXPECT_EQ(CoefficientText(TrackBarCoefficient(bar.position, 10, 800)), c.text) << c.c;
    }
    EXPECT_TRUE(IsValidCoefficient(8.0));
    EXPECT_TRUE(IsValidCoefficient(0.1));
    // The validity check refuses what the bar would merely limit: 9.5 is invalid here, though a
    // bar would show it as 8.00.
    EXPECT_FALSE(IsValidCoefficient(9.5));
    EXPECT_FALSE(IsValidCoefficient(0.0));
}

// The type is a curve number with flags added: 64 for exclude and 128 for invert. 198 is 128 + 64
// + 6, so changing to curve 2 gives 128 + 64 + 2 = 194. Each setter must leave the other parts
// alone.
TEST(ContrastTypes, FlagsSurviveCurveChanges) {
    EXPECT_EQ(TypeWithCurve(198, 2), 194);
    EXPECT_EQ(TypeWithCurve(6, 0), 0);
    EXPECT_EQ(TypeWithExclude(2, true), 66);
    EXPECT_EQ(TypeWithExclude(194, false), 130);
    EXPECT_EQ(TypeWithInvert(66, true), 194);
    EXPECT_EQ(TypeWithInvert(194, false), 66);
}

TEST(ContrastColour, PackedLevelsStayExact) {
    const double packed = 16777216.0 + 10 + 256.0 * 20 + 65536.0 * 30;
    EXPECT_EQ(PackedLevel(packed, 0), 10);
    EXPECT_EQ(PackedLevel(packed, 1), 20);
    EXPECT_EQ(PackedLevel(packed, 2), 30);
    // Levels are cut to whole numbers before packing, 10.9 to 10; a fraction left in would spoil
    // the sum of the three fields.
    EXPECT_EQ(PackLevels(10.9, 25, 30), 16777216.0 + 10 + 256.0 * 25 + 65536.0 * 30);
    // Above 2^24 a float keeps only even integers; a double keeps them all.
    EXPECT_EQ(PackLevels(255, 255, 255), double(0x01FFFFFF));
    EXPECT_EQ(PackedLevel(double(0x01FFFFFF), 0), 255);
    EXPECT_EQ(PackedLevel(PackLevels(11, 0, 0), 0), 11);
    // Green moved from 20 to 25: all three rise by 5.
    EXPECT_EQ(LinkedColourShift(25.0, packed, 1), 5);
    // The new value loses its fraction before the difference is taken: 25 - 20, not 25.7 - 20
    // rounded to 6.
    EXPECT_EQ(LinkedColourShift(25.7, packed, 1), 5);
    EXPECT_EQ(LinkedColourShift(5.0, packed, 0), -5);
}

// In log mode the bar is ten times the decimal logarithm with the fraction dropped: 999 gives
// 29.99 and so 29. Counts of zero or less give 0, as they have no logarithm, and a count of 1
// gives no bar either. Linear mode passes the count through.
TEST(HistoChart, LogScaleBars) {
    const struct {
        std::int64_t count;
        bool log;
        std::int64_t bar;
    } cases[] = {{0, true, 0},    {1, true, 0},      {1000, true, 30},
                 {999, true, 29}, {10, true, 10},    {-5, true, 0},
                 {0, false, 0},   {999, false, 999}, {2147483647, true, 93}};
    for (const auto& c : cases)
        EXPECT_EQ(TranslateHisto(c.count, c.log), c.bar) << c.count;
    EXPECT_EQ(BarTop(24, 48), 32);
    // A largest count of zero gives an empty bar at the plot's bottom instead of a division by
    // zero.
    EXPECT_EQ(BarTop(5, 0), kPlotBottom);
}

// The window is spread over 256 pixels starting at x 8, with the fraction dropped: 32768 of 65536
// is 128 pixels, so 136. Values outside the window stop at 8 or 264.
TEST(HistoChart, ChartPositions) {
    EXPECT_EQ(CalculateChartPosition(0, 0, 256), 8);
    EXPECT_EQ(CalculateChartPosition(255.9, 0, 256), 263);
    EXPECT_EQ(CalculateChartPosition(1e9, 0, 256), 264);
    EXPECT_EQ(CalculateChartPosition(-5, 0, 256), 8);
    // A window of zero width puts the position at the right end.
    EXPECT_EQ(CalculateChartPosition(100, 100, 0), 264);
    EXPECT_EQ(CalculateChartPosition(32768, 0, 65536), 136);
}

TEST(HistoChart, ZoomWindow) {
    const LevelScale s{256, 1.0, 0.0};
    const ChartWindow whole = ChartWindowFor(s, 100, 102, false);
    EXPECT_EQ(whole.low, 0);
    EXPECT_EQ(whole.width, 256);
    // Two levels apart: 16 levels wide, centred.
    const ChartWindow z = ChartWindowFor(s, 100, 102, true);
    EXPECT_EQ(z.width, 16);
    EXPECT_EQ(z.low, 93);
    // Kept inside the range at both ends.
    EXPECT_EQ(ChartWindowFor(s, 0, 2, true).low, 0);
    // Centred on 254 the window would run from 246 to 262, past the top at 256, so it is shifted
    // down to 240 and keeps its width.
    EXPECT_EQ(ChartWindowFor(s, 253, 255, true).low, 240);
    // Twice the distance when that is wider than 16 levels.
    const ChartWindow wide = ChartWindowFor(s, 50, 90, true);
    EXPECT_EQ(wide.width, 80);
    EXPECT_EQ(wide.low, 30);
    // Markers far apart: the whole range.
    EXPECT_EQ(ChartWindowFor(s, 10, 200, true).width, 256);
    // The smallest width counts levels, not values: twice the distance of 0.001 is less than 16
    // levels of 20 / 65536 each, about 0.0049.
    const LevelScale f{65536, 20.0 / 65536, 5.0};
    const ChartWindow fz = ChartWindowFor(f, 14, 14.001, true);
    EXPECT_DOUBLE_EQ(fz.width, 16 * 20.0 / 65536);
}

// One bar per pixel column against the numpy model, over random, peaked,
// flat and zoomed histograms, linear and log.
TEST(HistoChart, ColumnBarsEqualTheNumpyModel) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Case {
        std::vector<std::int32_t> counts;
        double hlow, hhigh, low, width;
        std::int32_t log;
    };
    // A fixed seed gives the same counts on each run with the same standard library, so a mismatch
    // can be repeated.
    std::mt19937 rng(28);
    std::vector<Case> cases;
    auto randomCounts = [&](int top) {
        std::vector<std::int32_t> c(kHistogramBins);
        std::uniform_int_distribution<int> d(0, top);
        for (auto& v : c)
            v = d(rng);
        return c;
    };
    for (int log = 0; log < 2; ++log) {
        cases.push_back({randomCounts(255), 0, 255, 0, 256, log});
        cases.push_back({randomCounts(100000), 0, 65535, 0, 65536, log});
        cases.push_back({randomCounts(5000), 0, 4095, 1000, 16, log});
        cases.push_back({randomCounts(70), 5, 25, 5, 20, log});
        // One bin towers over the rest, so in linear mode the other bars all but vanish.
        auto peak = std::vector<std::int32_t>(kHistogramBins, 3);
        peak[700] = 1'000'000;
        cases.push_back({peak, 0, 1023, 100, 700, log});
        cases.push_back({std::vector<std::int32_t>(kHistogramBins, 9), 0, 255, 0, 256, log});
        // A window of zero width, where no column covers any values.
        cases.push_back({randomCounts(1), 0, 255, 0, 0, log});
    }
    testsupport::TempDir dir;
    const auto file = dir / "bars.bin";
    std::ostringstream expected;
    {
        // The inner scope closes the stream, so the whole file is written out before the script
        // opens it.
        std::ofstream out(file, std::ios::binary);
        for (const auto& c : cases) {
            // Each record is the counts as 32-bit integers, four doubles and a 32-bit log flag,
            // without padding. The script has to read the same layout, so change both together.
            out.write(reinterpret_cast<const char*>(c.counts.data()), kHistogramBins * 4);
            for (double d : {c.hlow, c.hhigh, c.low, c.width})
                out.write(reinterpret_cast<const char*>(&d), 8);
            out.write(reinterpret_cast<const char*>(&c.log), 4);
            const ColumnTops tops =
                ColumnBarTops(c.counts.data(), c.hlow, c.hhigh, {c.low, c.width}, c.log != 0);
            // The outputs are compared as text, so the spacing matters: one space between columns,
            // none at the end, and one line for each case.
            for (std::size_t i = 0; i < tops.size(); ++i)
                expected << (i ? " " : "") << tops[i];
            expected << "\n";
        }
    }
    auto r = testsupport::run(
        {testsupport::python(),
         std::string(TARVINE_SOURCE_DIR) + "/tonescale/tests/oracle/column_bars_model.py",
         file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expected.str());
}
