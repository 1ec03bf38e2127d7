// The text of numeric parameters: written as "%d" and "%f", read back as the
// C library's scanf reads a leading number.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "value_text.h"

namespace value_text_test {

TEST(ValueText, IntegersReadLikeScanf) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Reading stops at the first character that does not fit a decimal number, so "0x10" gives 0
    // and "1.5" gives 1. Numbers too large keep their low 32 bits: 4294967297 is 2^32 + 1 and
    // gives 1, and 2147483648 becomes the smallest int32.
    const Case cases[] = {
        {"42", 42},
        {"  -7 volts", -7},
        {"+5", 5},
        {"\t\r\n 9", 9},
        {"12 34", 12},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967297", 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+ 5", std::nullopt},
        {"volts 5", std::nullopt},
        {"1.5", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acqmeta::parseInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ValueText, DoublesReadAsDecimalText) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An exponent without digits is dropped and the number before it kept, so "1e+" gives 1.
    // Overflow gives infinity, yet the word "inf" is no number.
    const Case cases[] = {
        {"1.500000", 1.5},      {"1.5e3", 1500.0},    {"-2.5E-1", -0.25},    {".5", 0.5},
        {"+.5", 0.5},           {"5.", 5.0},          {"  3.25 mm", 3.25},   {"1e", 1.0},
        {"1e+", 1.0},           {"2e-x", 2.0},        {"1e400", inf},        {"-1e400", -inf},
        {"0x1p3", 0.0},         {"12,5", 12.0},       {"", std::nullopt},    {".", std::nullopt},
        {"-.e5", std::nullopt}, {"e5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"fast", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acqmeta::parseDouble(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ValueText, FormatsAgreeWithPrintf) {
    // The smallest value is written as a subtraction because 2147483648 does not fit an int; the
    // plain literal would have a wider type, and the elements of this list must share one type.
    for (const std::int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1}) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%" PRId32, v);
        EXPECT_EQ(acqmeta::formatInt(v), expected);
    }
    for (const double v : {0.0, -0.0, 1.5, -2.25, 0.1234565, 0.0000004, 0.0000005, 1e-7, 123456.789,
                           1e22, 1e35, 1.7976931348623157e308, -4.9e-324}) {
        // "%f" prints the largest double with 309 digits before the point, so point, six decimals
        // and NUL bring it to 317 bytes.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", v);
        EXPECT_EQ(acqmeta::formatDouble(v), expected) << v;
    }
    EXPECT_EQ(acqmeta::formatDouble(1.5), "1.500000");
}

TEST(ValueText, EveryWrittenDoubleReadsBackToSixDecimals) {
    for (const double v : {1.5, -0.001, 1e-7, 3.14159265, 1e35, 12345678.123456}) {
        const auto back = acqmeta::parseDouble(acqmeta::formatDouble(v));
        ASSERT_TRUE(back.has_value());
        // Six decimals allow an error of half the last place, 5e-7; thus 1e-7 is written as
        // 0.000000 and reads back as 0. The relative part covers values such as 1e35, where
        // neighbouring doubles lie much further apart than that.
        EXPECT_NEAR(*back, v, 5e-7 + std::abs(v) * 1e-15) << v;
    }
}

} // namespace value_text_test
