/*
 * Checks the number texts through tables of inputs and expected strings: cutting decimals, the
 * general format that may switch to an exponent, and the fixed format that does not. Tests that
 * depend on the shared separator set it themselves and restore it at the end.
 */
#include "textfile/format_settings.h"
#include "textfile/number_text.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace textfile;

// The rows include a missing separator, more decimals asked than present, an empty text and a
// second separator. "-0.0789" giving "-0.07" shows that the cut does not round, and "3.14159" with
// ',' stays whole because its point is then an ordinary character.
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

// The overload reads the settings at every call, so the same text is cut or left whole as they
// change.
TEST(TruncateDecimals, FollowsTheUserDecimalSeparator) {
    FormatSettings saved = CurrentFormatSettings();
    SetFormatSettings({',', ':'});
    EXPECT_EQ(TruncateDecimals("3.14159", 2), "3.14159");
    EXPECT_EQ(TruncateDecimals("3,14159", 2), "3,14");
    SetFormatSettings({'.', ':'});
    EXPECT_EQ(TruncateDecimals("3.14159", 2), "3.14");
    SetFormatSettings(saved);
}

// The rows sit on both sides of the switch to an exponent: 0.00001 (power -5) is still fixed but
// 0.000001 (power -6) is not, and 123456789012345 (power 14) is fixed while 1e15 is not.
TEST(FloatToText, GeneralFormatWithFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.645, "0.645"},
        {13.709639116880247, "13.7096391168802"}, // rounded once, not twice
        {0.1f, "0.100000001490116"},              // single widened to double
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.25e-7, "-1.25E-7"},
        {100.0, "100"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

TEST(FloatToText, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(FloatToText(2.25, ','), "2,25");
    EXPECT_EQ(FloatToText(1.5e-9, ','), "1,5E-9");
}

// The same digits as FloatToText, never with an exponent.
TEST(FixedFloatText, SameDigitsInFixedNotationOnly) {
    // Values that the general format would show with an exponent are padded with zeros here, and
    // values that are not finite give an empty text.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-2.5, "-2.5"},
        {13.709639116880247, "13.7096391168802"},
        {1.2345e-6, "0.0000012345"},
        {-1.25e-7, "-0.000000125"},
        {1e15, "1000000000000000"},
        {1.5e20, "150000000000000000000"},
        {std::nan(""), ""},
        {-HUGE_VAL, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixedFloatText(c.value), c.text) << c.value;
    // Power -9 puts eight zeros between the separator and the digits 15.
    EXPECT_EQ(FixedFloatText(1.5e-9, ','), "0,0000000015");
}
