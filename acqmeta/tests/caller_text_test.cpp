// A caller's comment text: edits in place within its capacity, reads bounded
// by its NUL and its size, and the cut of values into the caller's buffer.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acqmeta_core/caller_text.h"

namespace caller_text_test {

// A caller's text buffer of `capacity` bytes, filled behind the NUL with a
// marker so that writes past the text show.
std::vector<char> textBuffer(const std::string& text, std::size_t capacity) {
    // The capacity must be at least the text's length plus one, because the copy includes the NUL.
    std::vector<char> buffer(capacity, '#');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    return buffer;
}

const std::string kA = "[A]\r\nk=v\r\n[A End]\r\n";

// Each edit runs at the exact limit and one byte below it. Replacing "v" by "longer" grows the
// text from 19 to 24 characters, so 25 bytes succeed and 24 fail. The whole buffer is compared
// after a failure, since a partly moved tail would damage the caller's text.
TEST(CallerText, SetFitsOrChangesNothing) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    const Case cases[] = {
        {"replace", "A", "k", "longer", "[A]\r\nk=longer\r\n[A End]\r\n"},
        {"insert", "A", "z", "1", "[A]\r\nk=v\r\nz=1\r\n[A End]\r\n"},
        {"append", "B", "x", "1", kA + "[B]\r\nx=1\r\n[B End]\r\n"},
        {"keyless append", "T", nullptr, "t", kA + "[T]\r\nt\r\n[T End]\r\n"},
    };
    for (const Case& c : cases) {
        // Exactly room for the result and its NUL: written.
        auto fits = textBuffer(kA, c.expected.size() + 1);
        EXPECT_EQ(acqmeta::textSet(fits.data(), static_cast<std::uint32_t>(fits.size()), c.section,
                                   c.key, c.value),
                  1)
            << c.what;
        EXPECT_EQ(std::string(fits.data()), c.expected) << c.what;

        // One byte less: not a byte changes.
        auto tight = textBuffer(kA, c.expected.size());
        const auto before = tight;
        EXPECT_EQ(acqmeta::textSet(tight.data(), static_cast<std::uint32_t>(tight.size()),
                                   c.section, c.key, c.value),
                  0)
            << c.what;
        EXPECT_EQ(tight, before) << c.what;
    }
}

// The value shrinks from 12 characters to 1, so everything behind it, the following section
// included, has to move left by 11 bytes.
TEST(CallerText, ShorterValueClosesUpTheRest) {
    auto text = textBuffer("[A]\r\nk=a long value\r\nz=1\r\n[A End]\r\n[B]\r\n[B End]\r\n", 128);
    ASSERT_EQ(acqmeta::textSet(text.data(), 128, "A", "k", "s"), 1);
    EXPECT_EQ(std::string(text.data()), "[A]\r\nk=s\r\nz=1\r\n[A End]\r\n[B]\r\n[B End]\r\n");
}

// An empty key and a null key both mean keyless. The body is 5 + 2 + 6 = 13 characters: the inner
// CR LF counts, the one before the end line does not. A text size of 0 leaves the NUL as the
// bound.
TEST(CallerText, KeylessSetAddsALastBodyLine) {
    auto text = textBuffer("", 128);
    ASSERT_EQ(acqmeta::textSet(text.data(), 128, "Description", "", "first"), 1);
    ASSERT_EQ(acqmeta::textSet(text.data(), 128, "Description", nullptr, "second"), 1);
    EXPECT_EQ(std::string(text.data()),
              "[Description]\r\nfirst\r\nsecond\r\n[Description End]\r\n");
    char body[64];
    EXPECT_EQ(acqmeta::textGet(text.data(), 0, "Description", nullptr, body, sizeof body), 13);
    EXPECT_STREQ(body, "first\r\nsecond");
}

// The result is the number of characters copied, the smaller of the value's length and the buffer
// size less one. A size of 6 thus yields "abcde" and 5, and a return of 5 alone does not tell that
// the value was cut.
TEST(CallerText, GetCutsTheValueToTheBuffer) {
    const std::string text = "[A]\r\nk=abcdef\r\n[A End]\r\n";
    struct Case {
        std::uint32_t bufferSize;
        int result;
        const char* copied;
    };
    for (const Case c : {Case{100, 6, "abcdef"}, Case{7, 6, "abcdef"}, Case{6, 5, "abcde"},
                         Case{4, 3, "abc"}, Case{2, 1, "a"}, Case{1, 0, ""}}) {
        // One byte more than the size passed on, so that a NUL written one place too far replaces
        // the marker.
        std::vector<char> buffer(c.bufferSize + 1, '#');
        EXPECT_EQ(acqmeta::textGet(text.c_str(), 0, "A", "k", buffer.data(), c.bufferSize),
                  c.result);
        EXPECT_STREQ(buffer.data(), c.copied);
        EXPECT_EQ(buffer[c.bufferSize], '#') << "wrote past the buffer of " << c.bufferSize;
    }
}

TEST(CallerText, FailedGetEmptiesTheBuffer) {
    char buffer[8];
    // No text at all, a section without its end line, and text without a section: all three count
    // as not found, and the stale content must not pass for a value.
    for (const char* text : {static_cast<const char*>(nullptr), "[A]\r\nk=v\r\n", "no sections"}) {
        std::strcpy(buffer, "stale");
        EXPECT_EQ(acqmeta::textGet(text, 0, "A", "k", buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "");
    }
}

TEST(CallerText, TextSizeBoundsATextWithoutNul) {
    // A comment taken from a file with no NUL after it: the text size ends it.
    const std::string bytes = kA + "[B]\r\nx=1\r\n[B End]\r\n";
    std::vector<char> text(bytes.begin(), bytes.end()); // no NUL anywhere
    char buffer[8];
    // The size covers the first section alone, 19 of the 38 bytes. Section B follows directly in
    // memory, so finding x in the next call would prove a read past the size.
    EXPECT_EQ(acqmeta::textGet(text.data(), static_cast<std::uint32_t>(kA.size()), "A", "k", buffer,
                               sizeof buffer),
              1);
    EXPECT_EQ(acqmeta::textGet(text.data(), static_cast<std::uint32_t>(kA.size()), "B", "x", buffer,
                               sizeof buffer),
              0);
    EXPECT_EQ(acqmeta::textList(text.data(), static_cast<std::uint32_t>(text.size()), buffer,
                                sizeof buffer),
              1);
    EXPECT_STREQ(buffer, "A\nB\n");

    // Deleting inside that extent leaves a NUL-ended text within it.
    ASSERT_EQ(
        acqmeta::textDelete(text.data(), static_cast<std::uint32_t>(text.size()), "A", nullptr), 1);
    EXPECT_EQ(std::string(text.data()), "[B]\r\nx=1\r\n[B End]\r\n");

    // A Set needs the NUL inside its capacity.
    std::vector<char> full(kA.begin(), kA.end());
    // The new value is as long as the old one, so lack of room for a longer text is not the reason
    // for the failure; the missing NUL is.
    EXPECT_EQ(acqmeta::textSet(full.data(), static_cast<std::uint32_t>(full.size()), "A", "k", "v"),
              0);
}

// Deleting the last key keeps the section's two marker lines; a null key removes them as well.
// Deleting the same key again returns 0, so the result tells whether something was removed.
TEST(CallerText, DeleteMovesTheRestLeft) {
    auto text = textBuffer(kA + "[B]\r\nx=1\r\n[B End]\r\n", 64);
    ASSERT_EQ(acqmeta::textDelete(text.data(), 0, "A", "k"), 1);
    EXPECT_EQ(std::string(text.data()), "[A]\r\n[A End]\r\n[B]\r\nx=1\r\n[B End]\r\n");
    EXPECT_EQ(acqmeta::textDelete(text.data(), 0, "A", "k"), 0);
    ASSERT_EQ(acqmeta::textDelete(text.data(), 0, "B", nullptr), 1);
    EXPECT_EQ(std::string(text.data()), "[A]\r\n[A End]\r\n");
    EXPECT_EQ(acqmeta::textDelete(nullptr, 0, "A", nullptr), 0);
}

TEST(CallerText, ListEmptiesItsBufferFirst) {
    char buffer[8] = "stale";
    EXPECT_EQ(acqmeta::textList(nullptr, 0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "stale");
    // "a", its line feed and the NUL need 3 bytes. With 2 the name is dropped whole, and the
    // buffer, made stale again above, must still end up empty.
    EXPECT_EQ(acqmeta::textList("[a]\r\n[a End]\r\n", 0, buffer, 2), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace caller_text_test
