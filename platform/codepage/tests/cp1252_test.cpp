/*
 * Checks the two conversions against Python's codec, against each other and against fixed byte
 * strings. The first test covers the bytes Python defines, the round trip adds the five it leaves
 * out, and the table covers what cannot be encoded.
 */
#include "platform/codepage.h"

#include <string>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace cp1252_test {

using platform::Cp1252ToUtf8;
using platform::Utf8ToCp1252;

// Starts at 1, so the zero byte is not covered; the counter is an int because a byte would never
// reach 256.
std::string allBytes() {
    std::string s;
    for (int b = 1; b < 256; ++b)
        s += char(b);
    return s;
}

TEST(Cp1252, DecodesAsPythonDoes) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    // Python's codec leaves the five undefined bytes out; compare the rest.
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            bytes += char(b);
    }
    auto r = testsupport::runPython(
        "import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode('cp1252')"
        ".encode('utf-8'))",
        {}, bytes);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Cp1252ToUtf8(bytes), r.out);
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    std::string bytes = allBytes();
    std::string utf8 = Cp1252ToUtf8(bytes);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
}

TEST(Cp1252, EncodesKnownCharacters) {
    struct Case {
        const char* utf8;
        std::string cp1252;
    };
    // Each malformed byte is replaced singly: after ED fails, A0 and 80 fail again as stray
    // continuation bytes, hence three marks. The literals split before 5 because a hex escape
    // would take it as a digit.
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xE9"}, // e acute, Latin-1 range
        {"\xE2\x82\xAC"
         "5",
         "\x80"
         "5"},                                      // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, // curly quotes
        {"\xC5\x92", "\x8C"},                       // OE ligature
        {"\xE6\x97\xA5", "?"},                      // not in the code page
        {"a\xC3", "a?"},                            // cut sequence
        {"\xC0\xAF", "??"},                         // overlong slash
        {"\xED\xA0\x80", "???"},                    // surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Cp1252, ValidUtf8) {
    EXPECT_TRUE(platform::IsValidUtf8("plain"));
    // U+1F600, a four-byte sequence inside the range.
    EXPECT_TRUE(platform::IsValidUtf8("\xF0\x9F\x98\x80"));
    EXPECT_FALSE(platform::IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(platform::IsValidUtf8("\xF4\x90\x80\x80")); // beyond U+10FFFF
}

} // namespace cp1252_test
