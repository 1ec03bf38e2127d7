/*
 * Checks the conversions between day counts and date texts against fixed values, against Python's
 * calendar and against the system clock. Most cases pass the time separator explicitly, so they do
 * not depend on the locale; the one that uses the shared settings puts them back afterwards.
 */
#include "textfile/format_settings.h"
#include "textfile/iso_date_time.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>

using namespace textfile;

TEST(IsoDateTime, NoonOnSecondOfMarch2004) {
    double noon = EncodeDateTime(2004, 3, 2, 12, 0, 0);
    EXPECT_DOUBLE_EQ(noon, 38048.5);
    EXPECT_EQ(IsoDateTime(noon, ':'), "2004-03-02 12:00:00");
    EXPECT_EQ(IsoDate(noon), "2004-03-02");
    EXPECT_EQ(IsoTime(noon, '.'), "12.00.00");
}

// Covers day 0, a negative value, a leap day and the last day of year 9999. The fraction
// .999988426 is one second short of midnight, while .999999999 is less than half a millisecond
// short and so must carry into March.
TEST(IsoDateTime, FieldEdges) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {1.0, "1899-12-31 00:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {36526.0, "2000-01-01 00:00:00"},
        {36585.999988426, "2000-02-29 23:59:59"},
        {36585.999999999, "2000-03-01 00:00:00"}, // rounds to the next day, never to second 60
        {2958465.0, "9999-12-31 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsoDateTime(c.value, ':'), c.text) << c.value;
}

TEST(IsoDateTime, UsesTheUserTimeSeparator) {
    FormatSettings saved = CurrentFormatSettings();
    // The settings are process-wide, so the saved copy must be restored or later tests would see
    // '.' as the time separator.
    SetFormatSettings({'.', '.'});
    EXPECT_EQ(IsoDateTime(38048.75), "2004-03-02 18.00.00");
    SetFormatSettings(saved);
}

// Python's calendar arithmetic judges the day count for a spread of dates.
TEST(IsoDateTime, AgreesWithPython) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    std::vector<double> values;
    // The step has a fraction, so the 65 values vary in time of day as well as in date.
    for (double v = 1.0; v < 80000.0; v += 1234.5678)
        values.push_back(v);
    std::ostringstream args;
    // Seventeen significant digits let Python read back exactly the same double; the default six
    // would shift the times.
    args << std::setprecision(17);
    for (double v : values)
        args << v << "\n";
    auto r = testsupport::runPython(
        "import sys, datetime\n"
        "base = datetime.datetime(1899, 12, 30)\n"
        "for line in sys.stdin.read().split():\n"
        "    t = base + datetime.timedelta(milliseconds=round(float(line) * 86400000))\n"
        "    print(t.strftime('%Y-%m-%d %H:%M:%S'))\n",
        {}, args.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    for (double v : values) {
        // Python prints date and time with a space between, so each value takes two words from the
        // output.
        std::string date, time;
        lines >> date >> time;
        EXPECT_EQ(IsoDateTime(v, ':'), date + " " + time) << v;
    }
}

TEST(IsoDateTime, CurrentDateTimeIsToday) {
    double now = CurrentDateTime();
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    EXPECT_EQ(IsoDate(now), buf);
}
