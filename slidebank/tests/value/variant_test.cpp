/*
 * Checks the text given for several kinds of variant: an empty one gives an empty text, date parts
 * are padded to two digits, and the separator argument replaces the decimal point.
 */
#include "core/value/variant.h"

#include <gtest/gtest.h>

using slidebank::DateTime;
using slidebank::Variant;
using slidebank::VariantToText;

TEST(VariantToText, EachKindOfValue) {
    EXPECT_EQ(VariantToText(Variant()), "");
    EXPECT_EQ(VariantToText(Variant(std::int64_t(-42))), "-42");
    EXPECT_EQ(VariantToText(Variant(std::string("µm"))), "µm");
    EXPECT_EQ(VariantToText(Variant(DateTime{2024, 3, 11, 9, 14, 5, 0})), "2024-03-11 09:14:05");
    EXPECT_EQ(VariantToText(Variant(true)), "True");
    EXPECT_EQ(VariantToText(Variant(0.5), ','), "0,5");
}
