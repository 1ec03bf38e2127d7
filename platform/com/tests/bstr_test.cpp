// BSTRs: length prefix, null as empty, reallocation, size limits, and UTF-8
// conversion judged by iconv.
#include <cstring>
#include <random>

#include "com_test_support.h"

namespace bstr_test {

using comtest::Bstr;

TEST(Bstr, LengthPrefixTerminatorAndNullAsEmpty) {
    Bstr b(SysAllocStringLen(u"ab\0cd", 5));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b.get()), 5u) << "embedded nulls count";
    EXPECT_EQ(SysStringByteLen(b.get()), 10u);
    std::uint32_t prefix;
    // The prefix is the four bytes just before the text and counts bytes without the terminator: 5
    // units of 2 bytes give 10.
    std::memcpy(&prefix, reinterpret_cast<char*>(b.get()) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(b.get()[5], 0);

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A null source with a length still allocates that many units. The contents are not checked
    // here, just the length.
    Bstr zeroed(SysAllocStringLen(nullptr, 3));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed.get()), 3u);
    // The buffer starts as "x", so reading it back as empty proves that a null BSTR still writes a
    // terminator.
    char utf8[8] = "x";
    EXPECT_EQ(SysStringToUtf8(nullptr, utf8, sizeof utf8), 0u);
    EXPECT_STREQ(utf8, "");
    SysFreeString(nullptr);
}

TEST(Bstr, ReallocationMayTakeTextFromTheOldString) {
    BSTR b = SysAllocString(u"hello world");
    // The source points into the string being replaced, at the "world" after the six units of
    // "hello ". The text must therefore be copied before the old block is freed.
    ASSERT_EQ(SysReAllocString(&b, b + 6), 1);
    EXPECT_EQ(std::u16string(b), u"world");
    ASSERT_EQ(SysReAllocStringLen(&b, u"xyz", 2), 1);
    EXPECT_EQ(std::u16string(b, SysStringLen(b)), u"xy");
    EXPECT_EQ(SysReAllocString(nullptr, u"a"), 0);
    SysFreeString(b);
}

TEST(Bstr, LengthsBeyondThePrefixAreRefused) {
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    // 0x80000000 units need 0x100000000 bytes, one more than a 32-bit prefix can tell; a 32-bit
    // product would wrap to 0 and pass for a tiny string.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    BSTR b = SysAllocString(u"kept");
    EXPECT_EQ(SysReAllocStringLen(&b, nullptr, 0xFFFFFFFEu), 0);
    EXPECT_EQ(std::u16string(b), u"kept") << "a failed reallocation keeps the old string";
    SysFreeString(b);
}

// Each longest valid start of a sequence yields one U+FFFD. E2 82 before "z" gives one, since both
// bytes could begin a character; ED A0 80 gives three, since A0 may not follow ED and each byte
// then fails alone.
TEST(Bstr, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\x80z", u"a\uFFFDz"},                           // lone continuation byte
        {"\xC3", u"\uFFFD"},                               // cut short at the end
        {"\xE2\x82z", u"\uFFFDz"},                         // cut short in the middle
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xFF", u"\uFFFD"},
        {std::string("nul\0in", 6), std::u16string(u"nul\0in", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Bstr b = comtest::MakeBstr(c.in);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::u16string(b.get(), SysStringLen(b.get())), c.out);
    }
}

TEST(Bstr, UnpairedSurrogatesBecomeReplacementCharactersInUtf8) {
    // D800 is followed by "b" and DC00 has no high half before it, so both are unpaired; D83D DE00
    // is a proper pair for U+1F600.
    const OLECHAR text[] = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00};
    Bstr b(SysAllocStringLen(text, 6));
    // The expected literal is split before "b" because "b" is a hex digit and would be read as
    // part of the \xBD escape.
    EXPECT_EQ(comtest::Utf8(b.get()), "a\xEF\xBF\xBD"
                                      "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
    char small[4];
    // The full length is 1 + 3 + 1 + 3 + 4 = 12 bytes. A buffer of 4 holds three bytes and the
    // terminator, so the cut falls inside the first replacement character.
    EXPECT_EQ(SysStringToUtf8(b.get(), small, sizeof small), 12u) << "the full length is told";
    EXPECT_STREQ(small, "a\xEF\xBF");
}

// Ill-formed input against Python's decoder, which replaces the same way
// (each longest start of a well-formed sequence once).
TEST(Bstr, IllFormedUtf8IsReplacedAsPythonDoes) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    const char* fragments[] = {"a",        "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\x80",     "\xBF",         "\xC0",         "\xC1\x81",
                               "\xE0\x80", "\xE0\xA0",     "\xED\xA0\x80", "\xED\x9F",
                               "\xF0\x8F", "\xF0\x90\x80", "\xF4\x90",     "\xF5",
                               "\xFF",     "\xC3",         "\xE2",         "\xF0\x9F\x98"};
    // The fixed seed gives the same text on each run. Joined fragments also form sequences not in
    // the list: "\xC3" followed by "\x80" is a valid character.
    std::mt19937 random(3);
    std::string text;
    while (text.size() < 20000)
        text += fragments[random() % std::size(fragments)];
    auto r = testsupport::runPython(
        "import sys; sys.stdout.buffer.write("
        "sys.stdin.buffer.read().decode('utf-8', 'replace').encode('utf-16-le'))",
        {}, text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    comtest::Bstr b = comtest::MakeBstr(text);
    // The sizes must agree before memcmp runs over r.out.size() bytes, or it could read past the
    // BSTR. Python's utf-16-le writes no byte order mark, so the bytes compare directly.
    ASSERT_EQ(SysStringByteLen(b.get()), r.out.size());
    EXPECT_EQ(std::memcmp(b.get(), r.out.data(), r.out.size()), 0);
}

// Mixed text (ASCII, Latin, CJK, emoji) against iconv's UTF-16LE, both ways.
TEST(Bstr, Utf8ConversionMatchesIconv) {
    TARVINE_REQUIRE_TOOL("iconv");
    const char* fragments[] = {
        "a",  "Zürich ",   "\xE4\xB8\x96\xE7\x95\x8C", "\xF0\x9F\x98\x80", "\xC2\xB5m ",
        "\n", "0123456789"};
    std::mt19937 random(17);
    std::string text;
    // Whole fragments are appended, so the text ends on a character boundary and is valid UTF-8,
    // which the exact round trip at the end depends on.
    while (text.size() < 100000)
        text += fragments[random() % std::size(fragments)];
    auto r = testsupport::run({"iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, text);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Bstr b = comtest::MakeBstr(text);
    ASSERT_EQ(SysStringByteLen(b.get()), r.out.size());
    EXPECT_EQ(std::memcmp(b.get(), r.out.data(), r.out.size()), 0);
    EXPECT_EQ(comtest::Utf8(b.get()), text);
}

} // namespace bstr_test
