// The response curve's numbers: the worked examples checked by numpy
// (population SD, ddof=0), the percentile index in extended precision, the
// doses that plot no point and the axis rules.
#include "core/stats/response_curve.h"
#include "core/stats/stat_choice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <testsupport/testsupport.h>

using namespace slidebank;

namespace response_curve_numpy_test {

// The script in Numpy() spells out the same three doses, so a change here has to be made there
// too.
const std::vector<std::vector<double>> kDoses = {{1, 2, 3}, {2, 4}, {5}};

// Evaluates a Python expression that yields one number per dose of d. repr prints enough digits
// for each double to be read back exactly. A failed script is reported with its error text but
// does not end the test here; the short result then fails the size check in ExpectNear.
std::vector<double> Numpy(const std::string& expression) {
    const auto r =
        testsupport::runPython("import numpy as np\n"
                               "d = [np.array(v, dtype=np.float64) for v in ([1,2,3],[2,4],[5])]\n"
                               "print(' '.join(repr(float(x)) for x in " +
                               expression + "))\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<double> out;
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// Returns one entry per dose, either the plotted value or, with error set, the length of the error
// bar. A dose without a value becomes -999 instead of being dropped, so the later doses stay lined
// up with numpy's.
std::vector<double> Curve(int statistic, int errorBar, bool error = false) {
    std::vector<double> out;
    for (const auto& dose : kDoses) {
        const DoseValue v = ComputeDoseValue(dose, statistic, -1, errorBar);
        out.push_back(error ? v.error : v.y.value_or(-999));
    }
    return out;
}

// The sizes are asserted first because the loop indexes both lists by the length of one. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << "dose " << i;
}

// An empty y makes a dose that has its place on the axis but plots no point.
CurvePoint Point(int x, std::optional<double> y, double error = 0) {
    CurvePoint p;
    p.x = x;
    p.value.y = y;
    p.value.error = error;
    return p;
}

TEST(ResponseCurveNumpy, WorkedExamplesAgreeWithNumpy) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    ExpectNear(Curve(kStatMean, 0), Numpy("(v.mean() for v in d)"));
    ExpectNear(Curve(kStatMedian, 0), Numpy("(np.median(v) for v in d)"));
    ExpectNear(Curve(kStatMaximum, 0), Numpy("(v.max() for v in d)"));
    ExpectNear(Curve(kStatMinimum, 0), Numpy("(v.min() for v in d)"));
    // Dispersion is the variance over the mean: {1, 2, 3} gives (2/3) / 2 and {2, 4} gives 1 / 3,
    // both 0.3333.
    ExpectNear(Curve(kStatDispersion, 0), Numpy("(v.var(ddof=0) / v.mean() for v in d)"));
    ExpectNear(Curve(kStatMean, kStdDevErrorBar, true), Numpy("(v.std(ddof=0) for v in d)"));
    ExpectNear(Curve(kStatMean, kStdErrorErrorBar, true),
               Numpy("(v.std(ddof=0) / np.sqrt(v.size) for v in d)"));

    // The figures as users know them.
    const auto sd = Curve(kStatMean, kStdDevErrorBar, true);
    // The SD divides by n: {1, 2, 3} gives sqrt(2/3) = 0.8165 and {2, 4} gives 1. The single value
    // 5 therefore has an SD of 0, where dividing by n - 1 would be 0 / 0.
    EXPECT_NEAR(sd[0], 0.8165, 5e-5);
    EXPECT_EQ(sd[1], 1);
    EXPECT_EQ(sd[2], 0);
    const auto se = Curve(kStatMean, kStdErrorErrorBar, true);
    // The SD over the root of n: 0.8165 / sqrt(3) = 0.4714 and 1 / sqrt(2) = 0.7071.
    EXPECT_NEAR(se[0], 0.4714, 5e-5);
    EXPECT_NEAR(se[1], 0.7071, 5e-5);
    const auto dispersion = Curve(kStatDispersion, 0);
    EXPECT_NEAR(dispersion[0], 0.3333, 5e-5);
    EXPECT_NEAR(dispersion[1], 0.3333, 5e-5);
    EXPECT_EQ(dispersion[2], 0);
}

// The percentile takes the value at trunc((0.01 x p) x n) in 80-bit
// arithmetic, which numpy's longdouble reproduces; not numpy's interpolated
// percentile.
TEST(ResponseCurveNumpy, PercentileAtTheExtendedIndex) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The index is 0.01 x 50 x 4 = 2, which in the sorted values 1, 2, 3, 4 is the 3. The 50th
    // percentile is thus not the median, which averages to 2.5.
    EXPECT_EQ(ComputeDoseValue(std::vector<double>{4, 1, 3, 2}, kStatPercentile, 50, 0).y, 3.0);
    EXPECT_EQ(ComputeDoseValue(std::vector<double>{4, 1, 3, 2}, kStatMedian, -1, 0).y, 2.5);

    std::vector<double> hundred;
    // The values are filled in from the largest down, so the percentile is right only if they get
    // sorted. Sorted, index i holds (i + 1) x 1.5.
    for (int i = 100; i >= 1; --i)
        hundred.push_back(i * 1.5);
    for (int p : {1, 5, 50, 95, 99}) {
        std::ostringstream script;
        // 0.01 is passed to longdouble as text, since a Python float would already be rounded to
        // double. The products are formed in the same order as in the rule above, because the
        // rounding of each step can decide the truncated index.
        script << "import numpy as np\n"
                  "v = np.sort(np.arange(100, 0, -1) * 1.5)\n"
                  "i = int((np.longdouble('0.01') * np.longdouble("
               << p
               << ")) * np.longdouble(v.size))\n"
                  "print(i, repr(float(v[i])))\n";
        const auto r = testsupport::runPython(script.str());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        int index = -1;
        double value = 0;
        in >> index >> value;
        EXPECT_EQ(ComputeDoseValue(hundred, kStatPercentile, p, 0).y, value) << p;
        // These two pin the effect of the rounding. For 95 the product reaches 95, but for 99 it
        // stays just below 99 and truncates to 98, giving 148.5. Whole-number arithmetic, 99 x 100
        // / 100, would give index 99 and the value 150.
        if (p == 95) {
            EXPECT_EQ(index, 95);
        }
        if (p == 99) {
            EXPECT_EQ(index, 98);
        }
    }
}

// Long enough for the lanes of the sums and their tail, with missing values
// at every place of a lane.
TEST(ResponseCurveNumpy, MissingValuesSkippedAsNumpysNanFunctionsDo) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<double> values;
    std::ostringstream list;
    for (int i = 0; i < 37; ++i) {
        // Leaves out 12 of the 37 values. The gaps at 0, 17, 2 and 7 cover each remainder modulo
        // 4, and 7 meets both conditions.
        const bool missing = i % 5 == 2 || i % 7 == 0;
        values.push_back(missing ? std::numeric_limits<double>::quiet_NaN() : 0.25 * i * i - 3);
        // The values are multiples of 0.25, so the six decimals of to_string carry them to Python
        // without loss.
        list << (missing ? "float('nan')" : std::to_string(0.25 * i * i - 3)) << ",";
    }
    const auto r =
        testsupport::runPython("import numpy as np\nv = np.array([" + list.str() +
                               "])\nprint(repr(float(np.nanmean(v))), "
                               "repr(float(np.nanstd(v))), int(np.count_nonzero(~np.isnan(v))))\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    double mean = 0, sd = 0;
    std::size_t n = 0;
    in >> mean >> sd >> n;
    const DoseValue v = ComputeDoseValue(values, kStatMean, -1, kStdDevErrorBar);
    EXPECT_EQ(v.n, n);
    EXPECT_NEAR(*v.y, mean, 1e-12 * std::abs(mean) + 1e-12);
    EXPECT_NEAR(v.error, sd, 1e-9 * sd);
    // Compared exactly: asking for an error bar must not change the mean, not even in its last
    // digit.
    EXPECT_EQ(ComputeDoseValue(values, kStatMean, -1, kNoErrorBar).y, v.y);
}

TEST(ResponseCurve, MissingValuesAndDosesWithoutAPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A missing measurement is not a value: neither counted nor 0.
    const DoseValue withMissing =
        ComputeDoseValue(std::vector<double>{2, nan, 4}, kStatMean, -1, kStdErrorErrorBar);
    EXPECT_EQ(withMissing.n, 2u);
    EXPECT_EQ(withMissing.y, 3.0);
    // {2, 4} has an SD of 1 and n is 2, hence 1 / sqrt(2). Counting the missing value would divide
    // by sqrt(3).
    EXPECT_NEAR(withMissing.error, 1 / std::sqrt(2.0), 1e-12);

    struct Case {
        const char* what;
        std::vector<double> values;
        int statistic;
    };
    // Each of these has no defined result: there is nothing to take a value from, or the
    // dispersion would divide by a mean of 0. y must then be empty rather than NaN or infinite,
    // while the error still has to be a finite number.
    const Case none[] = {
        {"no values", {}, kStatMean},
        {"only missing values", {nan, nan}, kStatMedian},
        {"no values for the percentile", {}, kStatPercentile},
        {"dispersion over a mean of 0", {-1, 1}, kStatDispersion},
        {"dispersion of zeros", {0, 0}, kStatDispersion},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.what);
        const DoseValue v = ComputeDoseValue(c.values, c.statistic, 50, kStdDevErrorBar);
        EXPECT_FALSE(v.y.has_value());
        EXPECT_TRUE(std::isfinite(v.error));
    }
}

TEST(ResponseCurve, TitlesAndStatisticNames) {
    // The second line appears only when an error bar is chosen, and the percentage only for the
    // percentile.
    EXPECT_EQ(CurveTitleLines(kStatMean, -1, 0, "Tail_DNA"),
              std::vector<std::string>{"Mean of Tail_DNA"});
    EXPECT_EQ(CurveTitleLines(kStatPercentile, 95, kStdDevErrorBar, "Tail_DNA"),
              (std::vector<std::string>{"Percentile (95%) of Tail_DNA", "with StdDev"}));
    EXPECT_EQ(CurveTitleLines(kStatDispersion, -1, kStdErrorErrorBar, "X"),
              (std::vector<std::string>{"Dispersion of X", "with StdError"}));
    EXPECT_EQ(StatisticName(kStatMaximum, -1), "Maximum");
    EXPECT_EQ(StatisticName(kStatMinimum, -1), "Minimum");
    EXPECT_EQ(StatisticName(kStatMedian, -1), "Median");
    // A number that stands for no statistic gives an empty name.
    EXPECT_EQ(StatisticName(6, -1), "");
}

// The left axis reaches 5% beyond the data and keeps 0 in view: a largest value of 10 gives 0 to
// 10.5, and a curve down to -4 gives -4.2 to 0. Error bars count as data, so 2 - 3 = -1 gives
// -1.05 and 5 + 1 = 6 gives 6.3. The bottom axis ends 0.25 after the last dose, even if that dose
// plots no point. With no point at all the left axis is 0 to 1.
TEST(ResponseCurve, AxisRules) {
    struct Case {
        const char* what;
        std::vector<CurvePoint> points;
        bool errorBars;
        CurveAxes axes;
    };
    const Case cases[] = {
        {"largest value 10", {Point(1, 4), Point(2, 10)}, false, {0, 10.5, 0.75, 2.25}},
        {"2 +- 3 and 5 +- 1", {Point(1, 2, 3), Point(2, 5, 1)}, true, {-1.05, 6.3, 0.75, 2.25}},
        {"five points",
         {Point(1, 1), Point(2, 2), Point(3, 3), Point(4, 4), Point(5, 5)},
         false,
         {0, 5.25, 0.75, 5.25}},
        {"a curve below 0", {Point(1, -4), Point(2, -2)}, false, {-4.2, 0, 0.75, 2.25}},
        {"an empty last dose keeps its place",
         {Point(1, 2), Point(2, {})},
         false,
         {0, 2.1, 0.75, 2.25}},
        {"no point at all", {Point(1, {})}, true, {0, 1, 0.75, 1.25}},
        {"no dose", {}, false, {0, 1, 0, 0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CurveAxes a = ResponseCurveAxes(c.points, c.errorBars);
        EXPECT_NEAR(a.leftMinimum, c.axes.leftMinimum, 1e-12);
        EXPECT_NEAR(a.leftMaximum, c.axes.leftMaximum, 1e-12);
        EXPECT_NEAR(a.bottomMinimum, c.axes.bottomMinimum, 1e-12);
        EXPECT_NEAR(a.bottomMaximum, c.axes.bottomMaximum, 1e-12);
    }
}

// The validation table of the statistic dialog.
TEST(StatChoice, RefusalsAndPercentages) {
    using Ticks = std::array<bool, kCurveStatisticCount>;
    const Ticks nothing{};
    const Ticks mean{true, false, false, false, false, false};
    const Ticks percentile{false, false, false, false, false, true};
    const StatChoiceRefusal noStat{kNoStatisticMessage, kNoStatisticCaption};
    const StatChoiceRefusal badPercent{kPercentageRangeMessage, kPercentageCaption};
    struct Case {
        Ticks ticks;
        const char* percent;
        std::optional<StatChoiceRefusal> refusal;
    };
    // A missing statistic is refused even with a good percentage, and the percentage matters only
    // when the percentile is ticked, so the mean passes with "0". The accepted range includes 1
    // and 99 but not 0 or 100.
    const Case cases[] = {
        {nothing, "95", noStat},         {mean, "", std::nullopt},
        {mean, "0", std::nullopt},       {percentile, "", badPercent},
        {percentile, "0", badPercent},   {percentile, "x", badPercent},
        {percentile, "1", std::nullopt}, {percentile, " 99 ", std::nullopt},
        {percentile, "100", badPercent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckStatChoice(c.ticks, c.percent), c.refusal) << "'" << c.percent << "'";
    // Blanks around the number are allowed, but one inside it makes the text unreadable. That
    // reads as 0, which lies outside the accepted range.
    EXPECT_EQ(PercentageOfText(" 42 "), 42);
    EXPECT_EQ(PercentageOfText("4 2"), 0);
}

} // namespace response_curve_numpy_test
