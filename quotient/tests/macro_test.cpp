// The macro line of each mode byte for byte, the numbers as the dialogs
// write them, and names cut so that the line fits its buffer.
#include "source/float_text.h"
#include "source/macro_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quotient {
namespace {

class MacroLine : public ::testing::Test {
protected:
    // LC_NUMERIC is process-wide and FloatToStr follows it, so each test starts with the point as
    // separator whatever an earlier one set.
    void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};

RatioSourceState State(RatioSourceMode mode, int dimension, int first, int last, double a,
                       double b) {
    RatioSourceState s;
    s.Mode = mode;
    s.DimensionOfInterest = dimension;
    s.NumeratorIndex = first;
    s.DenominatorIndex = last;
    s.NumeratorPosition = a;
    s.DenominatorPosition = b;
    return s;
}

// A default state is Diadic and names both images. Self prints the two indices, ND the two
// positions, and neither prints the second name. Modes 3 and 255 give an empty line.
TEST_F(MacroLine, EachModeWritesItsLine) {
    const struct {
        RatioSourceState state;
        const char* line;
    } cases[] = {
        {RatioSourceState{}, "NDR_RatioSource(Diadic, txt_Numerator, txt_Image1)\r\n"},
        {State(Self, 3, 0, 1, 0, 0), "NDR_RatioSource(Self, txt_Numerator, 3, 0, 1)\r\n"},
        {State(ND, 2, 0, 0, 0.0, 1.0), "NDR_RatioSource(ND, txt_Numerator, 2, 0, 1)\r\n"},
        {State(ND, 4, 0, 0, 2.5, -0.125), "NDR_RatioSource(ND, txt_Numerator, 4, 2.5, -0.125)\r\n"},
        {State(RatioSourceMode(3), 2, 0, 1, 0, 0), ""},
        {State(RatioSourceMode(255), 2, 0, 1, 0, 0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRatioMacro(c.state, "txt_Numerator", "txt_Image1", 1023), c.line);
}

// The switch to an exponent is pinned from both sides: 123456789012345 fills the fifteen digits
// and stays plain while 1e15 needs a sixteenth; 0.00001 stays plain while 0.000001 becomes 1E-6.
TEST_F(MacroLine, NumbersAreWrittenInGeneralFormatWithFifteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {2.5, "2.5"},
        {-3.75, "-3.75"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {2.0 / 3.0 * 1e-7, "6.66666666666667E-8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.value), c.text);
        // What the lists show reads back as the number the state keeps.
        const auto back = StrToFloat(FloatToStr(c.value));
        ASSERT_TRUE(back.has_value());
        // Texts are compared, not doubles: 1/3 reads back as 0.333333333333333, which is a
        // different double with the same text.
        EXPECT_EQ(FloatToStr(*back), c.text);
    }
    // Text is taken whole or refused: "1.5x" does not yield 1.5.
    EXPECT_FALSE(StrToFloat("").has_value());
    EXPECT_FALSE(StrToFloat("1.5x").has_value());
}

TEST_F(MacroLine, TheLocalesDecimalSeparatorIsUsed) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FloatToStr(2.5), "2,5");
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
    // The separator reaches the macro line too, so only the blank after a comma tells an argument
    // break from the decimal comma in "2,5".
    EXPECT_EQ(BuildRatioMacro(State(ND, 2, 0, 0, 2.5, 1.0), "a", "", 1023),
              "NDR_RatioSource(ND, a, 2, 2,5, 1)\r\n");
    std::setlocale(LC_NUMERIC, "C");
}

TEST_F(MacroLine, OverlongNamesAreCutSoTheLineFits) {
    const std::string longName(3000, 'n');
    const std::string shortName = "den";
    const std::string diadic = BuildRatioMacro(RatioSourceState{}, longName, shortName, 1023);
    EXPECT_EQ(diadic.size(), 1023u);
    // The short name survives whole: 24 bytes before the names and 8 from ", den)" to the line end
    // leave 991 for the long one.
    EXPECT_EQ(diadic.compare(diadic.size() - 9, 9, "n, den)\r\n"), 0);
    EXPECT_EQ(diadic.rfind("NDR_RatioSource(Diadic, nnn", 0), 0u);

    const std::string both = BuildRatioMacro(RatioSourceState{}, longName, longName, 1023);
    EXPECT_EQ(both.size(), 1023u);
    EXPECT_EQ(both.compare(both.size() - 3, 3, ")\r\n"), 0);
    // Both names are cut, yet neither vanishes.
    EXPECT_NE(both.find("n, n"), std::string::npos);

    const std::string self = BuildRatioMacro(State(Self, 3, 0, 1, 0, 0), longName, "", 1023);
    EXPECT_EQ(self.size(), 1023u);
    EXPECT_EQ(self.compare(self.size() - 13, 13, "n, 3, 0, 1)\r\n"), 0);

    // A name of multibyte characters is never cut inside one.
    std::string umlauts;
    for (int i = 0; i < 1000; ++i)
        umlauts += "\xC3\xA4";
    const std::string cut = BuildRatioMacro(State(ND, 2, 0, 0, 0, 1), umlauts, "", 1023);
    // The fixed text takes 32 bytes and leaves 991, an odd number, so two-byte characters fill at
    // most 990 and the line may end below the limit.
    EXPECT_LE(cut.size(), 1023u);
    const std::size_t nameEnd = cut.find(", 2, 0, 1)");
    ASSERT_NE(nameEnd, std::string::npos);
    // An even byte count after the opening text means whole characters.
    EXPECT_EQ((nameEnd - std::string("NDR_RatioSource(ND, ").size()) % 2, 0u);
}

} // namespace
} // namespace quotient
