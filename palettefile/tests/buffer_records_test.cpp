// LUT and map-range records in a caller's comment text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acqmeta/acqmeta.h"
#include "lut_fixtures.h"
#include "palettefile/palettefile.h"

namespace buffer_records_test {

// Spells the line pattern out again instead of calling formatLutBody, so that a change of the
// written format is noticed here.
std::string expectedBody(const LUT_RGB& lut) {
    std::string body;
    for (int i = 0; i < 256; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "RGB %d=%03d\t%03d\t%03d\r\n", i, lut.Entry[i].Red,
                      lut.Entry[i].Green, lut.Entry[i].Blue);
        body += line;
    }
    return body;
}

// Follows one record from the set to the raw text, then through the general section call, and last
// through the LUT getter.
TEST(BufferLutRecord, SetWritesTheRecordAndGetReadsItBack) {
    std::vector<char> text(16384, '\0');
    std::strcpy(text.data(), "[Title]\r\nSlide\r\n[Title End]\r\n");
    const LUT_RGB lut = distinctLut(5);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), uint32_t(text.size()), 1, &lut), 1);

    const std::string comment = text.data();
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // "starts with". The Title section that was there first must stay in front, unchanged.
    EXPECT_EQ(comment.rfind("[Title]\r\nSlide\r\n[Title End]\r\n[LUT Ch1]", 0), 0u) << comment;
    // The body ends with an empty line before the end line.
    EXPECT_NE(comment.find(expectedBody(lut) + "\r\n[LUT Ch1 End]"), std::string::npos) << comment;

    // The body through the primitives, byte for byte.
    std::vector<char> body(8192);
    EXPECT_GT(SP_GetCommentBufferInfoString(text.data(), uint32_t(text.size()), "LUT Ch1", nullptr,
                                            body.data(), 8192),
              0);
    // Only the beginning is compared, because the stored body may carry a further line end behind
    // its last entry.
    EXPECT_EQ(std::string(body.data()).rfind(expectedBody(lut), 0), 0u);

    LUT_RGB back = filledLut(1);
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), uint32_t(text.size()), 1, &back), 1);
    EXPECT_TRUE(sameLut(back, lut));
    // Channel 2 has no record. The getter must say so with 0 and leave the table it was given as
    // it was.
    LUT_RGB other = filledLut(1);
    EXPECT_EQ(LUT_GetCommentBufferLUT(text.data(), uint32_t(text.size()), 2, &other), 0);
    EXPECT_TRUE(sameLut(other, filledLut(1)));
}

// A set removes the old section and appends the new one. The Title written between the two sets
// therefore stands behind the first record but in front of the second.
TEST(BufferLutRecord, ASecondSetLeavesOneRecordAtTheEnd) {
    std::vector<char> text(32768, '\0');
    const auto size = uint32_t(text.size());
    const LUT_RGB first = distinctLut(1), second = distinctLut(2);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, 1, &first), 1);
    ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), size, "Title", nullptr, "x"), 1);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, 1, &second), 1);
    const std::string comment = text.data();
    EXPECT_EQ(countOf(comment, "[LUT Ch1]"), 1);
    EXPECT_LT(comment.find("[Title]"), comment.find("[LUT Ch1]"));
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), size, 1, &back), 1);
    EXPECT_TRUE(sameLut(back, second));
}

TEST(BufferLutRecord, ASetWithoutRoomKeepsTheOldRecordAndText) {
    // An older writer's record of short lines: ours is longer, so removing
    // it does not make room for ours.
    std::string shortBody;
    // A short line such as "RGB 0=1 2 3" takes 13 bytes with its CR LF, ours "RGB 0=001\t002\t003"
    // takes 19. Over 256 lines the new body is 1536 bytes longer.
    for (int i = 0; i < 256; ++i)
        shortBody += "RGB " + std::to_string(i) + "=1 2 3\r\n";
    std::vector<char> text(16384, '\0');
    ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), uint32_t(text.size()), "LUT Ch0", nullptr,
                                            shortBody.c_str()),
              1);
    ASSERT_EQ(
        SP_SetCommentBufferInfoString(text.data(), uint32_t(text.size()), "Title", nullptr, "T"),
        1);
    const std::string before = text.data();
    // The old text, its NUL and 100 spare bytes: far less than the 1536 more that the new record
    // needs, even once the old one is gone.
    const auto capacity = uint32_t(before.size() + 1 + 100);
    const LUT_RGB fresh = distinctLut(4);
    // The delete alone would have succeeded, so an edit made directly in the caller's text would
    // lose the old record here. Text and record are both checked after the refusal.
    EXPECT_EQ(LUT_SetCommentBufferLUT(text.data(), capacity, 0, &fresh), 0);
    EXPECT_EQ(std::string(text.data()), before);
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), capacity, 0, &back), 1);
    for (const auto& e : back.Entry)
        ASSERT_TRUE(e.Red == 1 && e.Green == 2 && e.Blue == 3);
}

// A record named "LUT 3", without "Ch", is found by the getter, while the delete knows only the
// newer name, returns 0 and leaves the text alone.
TEST(BufferLutRecord, OlderNameIsReadButNotDeleted) {
    const LUT_RGB lut = distinctLut(6);
    std::string comment = "[LUT 3]\r\n";
    // The numbers are set apart by a space after the equals sign, two spaces and a tab, which the
    // parser has to take like the single tabs we write ourselves.
    for (int i = 0; i < 256; ++i)
        comment += "RGB " + std::to_string(i) + "= " + std::to_string(lut.Entry[i].Red) + "  " +
                   std::to_string(lut.Entry[i].Green) + "\t" + std::to_string(lut.Entry[i].Blue) +
                   "\r\n";
    comment += "[LUT 3 End]\r\n";
    // The buffer is exactly as long as the text and its NUL, so the size passed on leaves no spare
    // bytes.
    std::vector<char> text(comment.begin(), comment.end());
    text.push_back('\0');
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), uint32_t(text.size()), 3, &back), 1);
    EXPECT_TRUE(sameLut(back, lut));
    EXPECT_EQ(LUT_DeleteCommentBufferLUT(text.data(), uint32_t(text.size()), 3), 0);
    EXPECT_EQ(std::string(text.data()), comment);
}

// Two channels lie in one text. Removing channel 0 must leave channel 1 readable, and a second
// delete of channel 0 returns 0 because nothing is left to remove.
TEST(BufferLutRecord, DeleteRemovesOnlyThatChannel) {
    std::vector<char> text(32768, '\0');
    const auto size = uint32_t(text.size());
    const LUT_RGB a = distinctLut(1), b = distinctLut(2);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, 0, &a), 1);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, 1, &b), 1);
    ASSERT_EQ(LUT_DeleteCommentBufferLUT(text.data(), size, 0), 1);
    LUT_RGB back{};
    EXPECT_EQ(LUT_GetCommentBufferLUT(text.data(), size, 0, &back), 0);
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), size, 1, &back), 1);
    EXPECT_TRUE(sameLut(back, b));
    EXPECT_EQ(LUT_DeleteCommentBufferLUT(text.data(), size, 0), 0);
}

// Each body is good up to a certain line. The parser fills entries as it goes and stops at the
// first bad line, so the entries before it hold 1 and the others keep the 9 they were filled with.
TEST(BufferLutRecord, BodiesThatDoNotParseGiveZeroWithEarlierEntriesFilled) {
    struct Case {
        const char* what;
        std::string body;
        int filled;
    };
    std::string good;
    for (int i = 0; i < 256; ++i)
        good += "RGB " + std::to_string(i) + "=1 2 3\r\n";
    // The good body is cut just before the named line and a bad line is put in its place. The
    // equals sign in the search text keeps "RGB 10=" from matching the line of entry 100. "RGB
    // 20=1 2" has an index and two colours, so blue is missing.
    const Case cases[] = {
        {"255 lines", good.substr(0, good.find("RGB 255")), 255},
        {"line without RGB", good.substr(0, good.find("RGB 10=")) + "XYZ 10=1 2 3\r\n", 10},
        {"three numbers", good.substr(0, good.find("RGB 20=")) + "RGB 20=1 2\r\n", 20},
        {"no equals sign", good.substr(0, good.find("RGB 30=")) + "RGB 30 1 2 3\r\n", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> text(16384, '\0');
        // Stored with the general section call, since the LUT setter takes a table and writes
        // well-formed lines from it.
        ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), uint32_t(text.size()), "LUT Ch0",
                                                nullptr, c.body.c_str()),
                  1);
        LUT_RGB lut = filledLut(9);
        EXPECT_EQ(LUT_GetCommentBufferLUT(text.data(), uint32_t(text.size()), 0, &lut), 0);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(lut.Entry[i].Red, i < c.filled ? 1 : 9) << i;
    }
}

TEST(BufferRecords, NothingIsReadPastBufferSizeInATextWithoutNul) {
    // The record lies whole in the text, but the size given ends the text
    // before its end line: the record is not there.
    std::vector<char> text(16384, '\0');
    const LUT_RGB lut = distinctLut();
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), uint32_t(text.size()), 0, &lut), 1);
    ASSERT_EQ(LUT_SetCommentBufferMAP(text.data(), uint32_t(text.size()), 0, 5, 6), 1);
    const std::string whole = text.data();
    // Five characters into the end line leaves just "[LUT " of it. The map range was set after the
    // table, so its section lies wholly behind the cut.
    const auto cut = uint32_t(whole.find("[LUT Ch0 End]") + 5);
    // A heap copy of exactly `cut` bytes, no NUL: ASan sees any read beyond.
    std::vector<char> bounded(whole.begin(), whole.begin() + cut);
    LUT_RGB back = filledLut(1);
    EXPECT_EQ(LUT_GetCommentBufferLUT(bounded.data(), cut, 0, &back), 0);
    // 7 is neither of the stored values 5 and 6, so a getter that wrote something in spite of its
    // result would be seen.
    uint32_t lo = 7, hi = 7;
    EXPECT_EQ(LUT_GetCommentBufferMAP(bounded.data(), cut, 0, &lo, &hi), 0);
    EXPECT_EQ(LUT_DeleteCommentBufferLUT(bounded.data(), cut, 0), 0);
    EXPECT_EQ(LUT_DeleteCommentBufferMAP(bounded.data(), cut, 0), 0);
    // The text already takes up all `cut` bytes, and the unfinished section is not removed, so
    // there is no room for a new record. The bytes must come out of the refused calls unchanged.
    EXPECT_EQ(LUT_SetCommentBufferLUT(bounded.data(), cut, 0, &lut), 0);
    EXPECT_EQ(std::string(bounded.begin(), bounded.end()), whole.substr(0, cut));
    // A size of 0 means that there is no text at all, whatever the pointer leads to.
    EXPECT_EQ(LUT_GetCommentBufferLUT(bounded.data(), 0, 0, &back), 0);
    EXPECT_EQ(lo, 7u);

    // With the whole record in the size and still no NUL, it is read.
    const auto all = uint32_t(whole.size());
    // The vector ends with the last character of the text. The size alone tells the calls where to
    // stop.
    std::vector<char> exact(whole.begin(), whole.end());
    ASSERT_EQ(LUT_GetCommentBufferLUT(exact.data(), all, 0, &back), 1);
    EXPECT_TRUE(sameLut(back, lut));
    ASSERT_EQ(LUT_GetCommentBufferMAP(exact.data(), all, 0, &lo, &hi), 1);
    EXPECT_EQ(lo, 5u);
    EXPECT_EQ(hi, 6u);
    // The text gets shorter, which leaves room for a NUL inside the buffer. The next check depends
    // on it, because it reads the buffer as a C string.
    ASSERT_EQ(LUT_DeleteCommentBufferLUT(exact.data(), all, 0), 1);
    EXPECT_EQ(std::string(exact.data()).find("LUT Ch0"), std::string::npos);
}

// Checks the written value through the general key call and then through the getter, and after
// that the repeated set, the older key and the delete.
TEST(BufferMapRecord, ValuesKeyAndOlderKey) {
    struct Case {
        uint32_t min, max;
        const char* value;
    };
    // Five digits are the least width, not the greatest, so 100000 is written in full. The last
    // case has the largest 32-bit value as its minimum and 0 as its maximum: the two ends are
    // stored as given, without being put in order.
    const Case cases[] = {{0, 4095, "00000 to 04095"},
                          {7, 100000, "00007 to 100000"},
                          {4294967295u, 0, "4294967295 to 00000"}};
    for (const Case& c : cases) {
        std::vector<char> text(1024, '\0');
        ASSERT_EQ(LUT_SetCommentBufferMAP(text.data(), 1024, 2, c.min, c.max), 1);
        char value[64] = {};
        ASSERT_GT(SP_GetCommentBufferInfoString(text.data(), 1024, "Intensity Mapping",
                                                "Map Ch2: Range", value, 64),
                  0);
        EXPECT_STREQ(value, c.value);
        // No case has 1 as an end, so a value that was not filled in cannot pass for one that was
        // read.
        uint32_t lo = 1, hi = 1;
        ASSERT_EQ(LUT_GetCommentBufferMAP(text.data(), 1024, 2, &lo, &hi), 1);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(hi, c.max);
    }

    std::vector<char> text(1024, '\0');
    ASSERT_EQ(LUT_SetCommentBufferMAP(text.data(), 1024, 1, 1, 2), 1);
    // Setting the same channel again must replace its key. A second key of the same name would
    // make the count 2.
    ASSERT_EQ(LUT_SetCommentBufferMAP(text.data(), 1024, 1, 3, 4), 1);
    EXPECT_EQ(countOf(text.data(), "Map Ch1: Range"), 1);
    // Two keys of the older form, without "Ch": channel 4 has a whole range, channel 5 lacks the
    // number after "to".
    ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), 1024, "Intensity Mapping", "Map 4: Range",
                                            "12 to 34"),
              1);
    ASSERT_EQ(SP_SetCommentBufferInfoString(text.data(), 1024, "Intensity Mapping", "Map 5: Range",
                                            "12 to"),
              1);
    uint32_t lo = 9, hi = 9;
    ASSERT_EQ(LUT_GetCommentBufferMAP(text.data(), 1024, 4, &lo, &hi), 1);
    EXPECT_EQ(lo, 12u);
    EXPECT_EQ(hi, 34u);
    lo = hi = 9;
    // The key is found but its value does not parse. The minimum 12 was readable, yet neither
    // output may change unless both numbers are there.
    EXPECT_EQ(LUT_GetCommentBufferMAP(text.data(), 1024, 5, &lo, &hi), 0);
    EXPECT_EQ(lo, 9u);
    EXPECT_EQ(hi, 9u);
    // Channel 4 could be read above through its older key, but the delete looks for the newer key
    // and so finds nothing to remove.
    EXPECT_EQ(LUT_DeleteCommentBufferMAP(text.data(), 1024, 4), 0);
    ASSERT_EQ(LUT_DeleteCommentBufferMAP(text.data(), 1024, 1), 1);
    EXPECT_EQ(LUT_GetCommentBufferMAP(text.data(), 1024, 1, &lo, &hi), 0);
    EXPECT_EQ(LUT_GetCommentBufferMAP(text.data(), 1024, 1, nullptr, &hi), 0);
}

// The channel number is printed into the name as it is, so the lowest one puts a minus sign behind
// "Ch". Each record must be found again under its own name, and channel 0, which was not set, must
// match neither.
TEST(BufferRecords, ExtremeChannelNumbersNameTheirOwnRecords) {
    // Two colour tables of a little over 5000 bytes each and one map range fit in here with plenty
    // of room.
    std::vector<char> text(65536, '\0');
    const auto size = uint32_t(text.size());
    const LUT_RGB low = distinctLut(1), high = distinctLut(2);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, INT32_MIN, &low), 1);
    ASSERT_EQ(LUT_SetCommentBufferLUT(text.data(), size, INT32_MAX, &high), 1);
    ASSERT_EQ(LUT_SetCommentBufferMAP(text.data(), size, INT32_MIN, 1, 2), 1);
    const std::string comment = text.data();
    EXPECT_NE(comment.find("[LUT Ch-2147483648]"), std::string::npos);
    EXPECT_NE(comment.find("[LUT Ch2147483647]"), std::string::npos);
    EXPECT_NE(comment.find("Map Ch-2147483648: Range=00001 to 00002"), std::string::npos);
    LUT_RGB back{};
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), size, INT32_MIN, &back), 1);
    EXPECT_TRUE(sameLut(back, low));
    ASSERT_EQ(LUT_GetCommentBufferLUT(text.data(), size, INT32_MAX, &back), 1);
    EXPECT_TRUE(sameLut(back, high));
    EXPECT_EQ(LUT_GetCommentBufferLUT(text.data(), size, 0, &back), 0);
}

} // namespace buffer_records_test
