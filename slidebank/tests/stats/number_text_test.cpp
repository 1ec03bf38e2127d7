#include "core/stats/float_pattern.h"
#include "core/stats/number_text.h"

#include <gtest/gtest.h>

#include <optional>

using slidebank::FormatFixed;
using slidebank::ParseFloatText;
using slidebank::ParseIntegerText;

TEST(FormatFixed, RoundsTheDecimalTextHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        char separator;
        const char* text;
    } cases[] = {
        {0.25, 2, '.', "0.25"},
        {0.125, 2, '.', "0.13"}, // exact half
        {0.145, 2, '.', "0.15"}, // 0.14499999999999999 as a double, 0.145 as typed
        {2.675, 2, '.', "2.68"},
        {-0.125, 2, '.', "-0.13"},
        {-0.001, 2, '.', "0.00"}, // no negative zero
        {0.005, 2, '.', "0.01"},
        {0.004, 2, '.', "0.00"},
        {9.995, 2, '.', "10.00"}, // carry into a new digit
        {0, 2, '.', "0.00"},
        {1234567.891, 2, '.', "1234567.89"},
        {1e20, 2, '.', "100000000000000000000.00"},
        {2, 2, ',', "2,00"},
        {7.5, 0, '.', "8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.text) << c.value;
}

TEST(NumberText, ReadsWhatTheFieldsHold) {
    struct Case {
        const char* text;
        char separator;
        std::optional<double> value;
    } cases[] = {
        {"2.50", '.', 2.5},
        {" 40 ", '.', 40},
        {"-1e-3", '.', -0.001},
        {"+7", '.', 7},
        {"2,5", ',', 2.5},
        {"2.5", ',', std::nullopt},
        {"", '.', std::nullopt},
        {"  ", '.', std::nullopt},
        {"abc", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"1.5.2", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"-", '.', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFloatText(c.text, c.separator), c.value) << '"' << c.text << '"';

    EXPECT_EQ(ParseIntegerText("25"), 25);
    EXPECT_EQ(ParseIntegerText(" 10"), 10);
    EXPECT_EQ(ParseIntegerText("-4"), -4);
    EXPECT_EQ(ParseIntegerText("2.5"), std::nullopt);
    EXPECT_EQ(ParseIntegerText(""), std::nullopt);
    EXPECT_EQ(ParseIntegerText("99999999999"), std::nullopt);
}
