/*
 * Checks that the text of a number is cut after a given count of decimals, working on the
 * characters and never rounding. The first test passes the separator in; the second leaves it out,
 * so it comes from the shared format settings, which the test changes and then puts back.
 */
#include "core/text/format_settings.h"
#include "core/text/number_text.h"

#include <gtest/gtest.h>

using namespace slidebank;

// Zero decimals keep the separator, so 2.999 gives "2."; a text without the given separator comes
// back whole, and in 1.2.3 the cut counts from the first separator.
TEST(TruncateDecimals, CutsAfterTheSeparatorWithoutRounding) {
    struct Case {
        const char* text;
        int decimals;
        char separator;
        const char* result;
    } cases[] = {
        {"3.14159", 2, '.', "3.14"},    {"2.999", 0, '.', "2."},
        {"12", 3, '.', "12"},           {"1.5", 4, '.', "1.5"},
        {"-0.0789", 2, '.', "-0.07"},   {"0.5", 1, '.', "0.5"},
        {"3.14159", 2, ',', "3.14159"}, {"3,14159", 2, ',', "3,14"},
        {"2,999", 0, ',', "2,"},        {"", 2, '.', ""},
        {"1.2.3", 1, '.', "1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TruncateDecimals(c.text, c.decimals, c.separator), c.result)
            << c.text << " " << c.decimals << " '" << c.separator << "'";
}

TEST(TruncateDecimals, FollowsTheUserDecimalSeparator) {
    FormatSettings saved = CurrentFormatSettings();
    SetFormatSettings({',', ':'});
    EXPECT_EQ(TruncateDecimals("3.14159", 2), "3.14159");
    EXPECT_EQ(TruncateDecimals("3,14159", 2), "3,14");
    SetFormatSettings({'.', ':'});
    EXPECT_EQ(TruncateDecimals("3.14159", 2), "3.14");
    // The settings outlive this test, so without this step later tests would run with the ones set
    // here.
    SetFormatSettings(saved);
}
