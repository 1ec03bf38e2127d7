#include "core/value/value_chars.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace slidebank;

namespace value_chars_test {

std::string Chars(double v, char sep) {
    char buf[kValueCharsMax];
    return std::string(buf, FloatToChars(buf, v, sep));
}

std::string Chars(const Variant& v, char sep = '.') {
    std::string out;
    VariantChars(v, sep, [&](std::string_view piece) { out.append(piece); });
    return out;
}

double FromBits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Checksum texts must not move by a byte: every value is checked against
// the general float format the stored checksums were made with, with both
// separators, and the expected texts of the table are spelled out.
TEST(FloatToChars, HostileValuesGiveTodaysTextsByteForByte) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {inf, "INF"},
        {-inf, "-INF"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {-2.2250738585072009e-308, "-2.2250738585072E-308"},
        {DBL_MIN, "2.2250738585072E-308"},
        {DBL_MAX, "1.79769313486232E308"},
        {1e-300, "1E-300"},
        {9.87654321E15, "9.87654321E15"},
        {9007199254740993.0, "9.00719925474099E15"}, // beyond 2^53
        {18446744073709551616.0, "1.84467440737096E19"},
        {-9223372036854775808.0, "-9.22337203685478E18"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.5, "1E15"}, // rounding carries into the exponent
        {99999.99999999999, "100000"},
        {0.00001, "0.00001"},
        {0.0000099999999999999995, "0.00001"},
        {0.000009999999999999, "9.999999999999E-6"},
        {1234567890123455.0, "1.23456789012346E15"}, // a tie, rounded by its exact value
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.5, "-2.5"},
        {100.0, "100"},
        {123456789012345.0, "123456789012345"},
        {0.1f, "0.100000001490116"},
        {13.709639116880247, "13.7096391168802"},
        {-1.25e-7, "-1.25E-7"},
        {1e15, "1E15"},
        {-4096.0, "-4096"},
        {0.30000000000000004, "0.3"},
        {2.2250738585072014e-307, "2.2250738585072E-307"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Chars(c.value, '.'), c.text) << c.text;
        for (char sep : {'.', ','})
            EXPECT_EQ(Chars(c.value, sep), FloatToText(c.value, sep)) << c.text;
    }
}

// Random bit patterns cover every exponent; values near the layout edges
// (1e-5, 1e15), small integers, whole numbers up to 2^53 and values of a
// few digits at every scale, and 16-digit values halfway between two
// 15-digit ones are drawn on purpose.
TEST(FloatToChars, AgreesWithTheGeneralFormatOverRandomValues) {
    std::mt19937_64 gen(46);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> edge(-7, 17);
    int mismatches = 0;
    for (int i = 0; i < 200000 && mismatches < 10; ++i) {
        double v;
        switch (i % 7) {
        case 0:
            v = FromBits(gen());
            break;
        case 1:
            v = mantissa(gen) * std::pow(10.0, edge(gen));
            break;
        case 2:
            v = double(std::int64_t(gen() % 2000001) - 1000000) / 1000.0;
            break;
        case 3:
            v = std::nextafter(std::pow(10.0, edge(gen)), (gen() & 1) ? 0.0 : 1e300);
            break;
        case 4:
            v = double(std::int64_t(gen() >> 11)) * ((gen() & 1) ? 1.0 : -1.0);
            break;
        case 5:
            v = double(gen() % 1000000) * std::pow(10.0, edge(gen) - 10);
            break;
        default: {
            // Sixteen digits ending in 5: halfway between two 15-digit values
            // when read exactly, or next to it.
            const std::string text = std::to_string(100000000000000 + gen() % 900000000000000) +
                                     "5e" + std::to_string(edge(gen) - 15);
            v = std::strtod(text.c_str(), nullptr);
            break;
        }
        }
        if (Chars(v, '.') != FloatToText(v, '.')) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << v << ": " << Chars(v, '.') << " vs "
                          << FloatToText(v, '.');
        }
    }
}

TEST(VariantChars, EveryKindGivesTheTextOfVariantToText) {
    const Variant values[] = {
        Variant(),
        Variant(true),
        Variant(false),
        Variant(std::int64_t(0)),
        Variant(std::numeric_limits<std::int64_t>::min()),
        Variant(std::numeric_limits<std::int64_t>::max()),
        Variant(-2.5e-9),
        Variant(std::string("5 µm;\t\"x\"")),
        Variant(std::string()),
        Variant(DateTime{2007, 3, 5, 14, 2, 9, 0}),
        Variant(DateTime{1, 1, 1, 0, 0, 0, 999}),
        Variant(DateTime{12345, 13, 45, 99, 100, -1, 0}),
        Variant(DateTime{-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
                         -2147483647 - 1, -2147483647 - 1, 0}),
        Variant(Blob{0x00, 0xFF, 0x41}),
    };
    for (const auto& v : values)
        for (char sep : {'.', ','})
            EXPECT_EQ(Chars(v, sep), VariantToText(v, sep)) << VariantToText(v, sep);
}

} // namespace value_chars_test
