#include "core/value/variant.h"

#include <gtest/gtest.h>

using slidebank::DateTime;
using slidebank::FloatToText;
using slidebank::Variant;
using slidebank::VariantToText;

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

TEST(VariantToText, EachKindOfValue) {
    EXPECT_EQ(VariantToText(Variant()), "");
    EXPECT_EQ(VariantToText(Variant(std::int64_t(-42))), "-42");
    EXPECT_EQ(VariantToText(Variant(std::string("µm"))), "µm");
    EXPECT_EQ(VariantToText(Variant(DateTime{2024, 3, 11, 9, 14, 5, 0})), "2024-03-11 09:14:05");
    EXPECT_EQ(VariantToText(Variant(true)), "True");
    EXPECT_EQ(VariantToText(Variant(0.5), ','), "0,5");
}
