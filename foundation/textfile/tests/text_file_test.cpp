/*
 * Exercises the text file functions on real files in temporary directories. Reader tests write raw
 * bytes first and then check tokens, integers and the error at the end of the file; writer tests
 * compare the resulting bytes or read them back. A small guard closes each handle at the end of
 * its scope, also when an assertion leaves the test early.
 */
#include "textfile/text_file.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace textfile;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace text_file_test {

// Owns the handle. The invalid handle may be stored too, since CloseTextFile ignores it.
struct OpenFile {
    explicit OpenFile(TextFileHandle h) : handle(h) {}
    ~OpenFile() { CloseTextFile(handle); }
    TextFileHandle handle;
};

TEST(TextFileReaders, IntegerLineThenTokenThenEndOfFile) {
    TempDir dir;
    writeFile(dir / "units.ini", std::string("12\r\nmg\r\n"));
    OpenFile f(OpenTextFile((dir / "units.ini").string()));
    ASSERT_NE(f.handle, kInvalidTextFileHandle);
    EXPECT_EQ(ReadIntegerLine(f.handle), 12);
    // ReadIntegerLine stopped after the CR, so this consumes just the LF.
    SkipLine(f.handle);
    EXPECT_EQ(ReadToken(f.handle), "mg");
    // Takes the last LF, which leaves the file at its end for the failing read below.
    SkipLine(f.handle);
    try {
        ReadToken(f.handle);
        FAIL() << "reading past the end must raise";
    } catch (const TextFileError& e) {
        EXPECT_STREQ(e.what(), "Invalid or Corrupt File!");
    }
}

// Each row lists all the tokens its bytes hold. Two TABs in a row give two empty tokens, because a
// terminator ends a token even when nothing came before it.
TEST(TextFileReaders, TokensEndAtCrOrTabAndDropEveryLf) {
    struct Case {
        std::string bytes;
        std::vector<std::string> tokens;
    } cases[] = {
        {"m\ng\t", {"mg"}},         {"a\tb\rc\t", {"a", "b", "c"}}, {"\t\t", {"", ""}},
        {"x\r\ny\r\n", {"x", "y"}}, // the LF of a line end goes with the next token
        {"\n\n\nz\r", {"z"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir / "t.txt", c.bytes);
        OpenFile f(OpenTextFile((dir / "t.txt").string()));
        for (const auto& expected : c.tokens)
            EXPECT_EQ(ReadToken(f.handle), expected) << testing::PrintToString(c.bytes);
        // After the listed tokens at most an LF is left, which is dropped before the end of the
        // file raises the error.
        EXPECT_THROW(ReadToken(f.handle), TextFileError) << testing::PrintToString(c.bytes);
    }
}

TEST(TextFileReaders, LastTokenWithoutTerminatorIsAnError) {
    TempDir dir;
    writeFile(dir / "t.txt", "abc");
    OpenFile f(OpenTextFile((dir / "t.txt").string()));
    EXPECT_THROW(ReadToken(f.handle), TextFileError);
    // The failed ReadToken has already consumed "abc", so SkipLine starts at the end of the file.
    EXPECT_THROW(SkipLine(f.handle), TextFileError);
}

// Parsing skips leading blanks and stops at the first character that cannot belong to the number,
// so "12.9" gives 12 and "+3x" gives 3. No digits give 0, and a number too large for 32 bits gives
// the largest value.
TEST(TextFileReaders, IntegerLineTakesTheLeadingNumber) {
    struct Case {
        const char* bytes;
        std::int32_t value;
    } cases[] = {
        {"42\r", 42}, {"-7\t", -7},   {"+3x\r", 3}, {"abc\r", 0},
        {"\r", 0},    {"12.9\r", 12}, {" 5\r", 5},  {"99999999999\r", 2147483647},
    };
    TempDir dir;
    for (const auto& c : cases) {
        writeFile(dir / "n.txt", c.bytes);
        OpenFile f(OpenTextFile((dir / "n.txt").string()));
        EXPECT_EQ(ReadIntegerLine(f.handle), c.value) << testing::PrintToString(c.bytes);
    }
}

TEST(TextFileWriters, WriteExactlyTheBytesAsked) {
    TempDir dir;
    auto path = dir / "out.txt";
    // Longer than nothing but also different from the new bytes, so a file that was not emptied
    // would show up in the comparison.
    writeFile(path, "old content that must go");
    {
        OpenFile f(CreateTextFile(path.string()));
        ASSERT_NE(f.handle, kInvalidTextFileHandle);
        EXPECT_TRUE(WriteInteger(f.handle, -7));
        EXPECT_TRUE(WriteTab(f.handle));
        EXPECT_TRUE(WriteText(f.handle, "mg/kg"));
        // Writing no bytes counts as success and leaves no trace in the expected bytes.
        EXPECT_TRUE(WriteText(f.handle, ""));
        EXPECT_TRUE(WriteNewLine(f.handle));
        EXPECT_TRUE(WriteInteger(f.handle, 0));
        EXPECT_TRUE(WriteInteger(f.handle, 2147483647));
        EXPECT_TRUE(WriteNewLine(f.handle));
    }
    // The bytes are spelled out so that the TAB and the CR LF pairs are checked exactly. The 0 and
    // 2147483647 run together because WriteInteger adds no separator.
    const std::string expected = {'-', '7', 0x09, 'm', 'g', '/', 'k', 'g', 0x0D, 0x0A, '0', '2',
                                  '1', '4', '7',  '4', '8', '3', '6', '4', '7',  0x0D, 0x0A};
    std::string bytes = readFile(path);
    // Must stop the test on a mismatch, since the loop indexes both strings by the same position.
    ASSERT_EQ(bytes.size(), expected.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(int((unsigned char)bytes[i]), int((unsigned char)expected[i])) << "byte " << i;
}

// Reads the tokens without SkipLine in between: each LF left behind a CR is dropped by the next
// ReadToken. The unit with a character outside ASCII shows that such bytes pass through unchanged.
TEST(TextFileWriters, WrittenFileReadsBack) {
    TempDir dir;
    auto path = (dir / "units.txt").string();
    {
        OpenFile f(CreateTextFile(path));
        WriteInteger(f.handle, 2);
        WriteNewLine(f.handle);
        for (const char* unit : {"mg", "µg/ml"}) {
            WriteText(f.handle, unit);
            WriteNewLine(f.handle);
        }
    }
    // The writing handle went out of scope above, so the file is closed before it is opened again.
    OpenFile f(OpenTextFile(path));
    EXPECT_EQ(ReadIntegerLine(f.handle), 2);
    EXPECT_EQ(ReadToken(f.handle), "mg");
    EXPECT_EQ(ReadToken(f.handle), "µg/ml");
    EXPECT_THROW(ReadToken(f.handle), TextFileError);
}

TEST(TextFileOpen, FailuresGiveTheInvalidHandle) {
    TempDir dir;
    EXPECT_EQ(OpenTextFile((dir / "missing.txt").string()), kInvalidTextFileHandle);
    // Creating a file does not create its missing parent directories, so the open fails.
    EXPECT_EQ(CreateTextFile((dir / "no" / "such" / "folder.txt").string()),
              kInvalidTextFileHandle);
}

TEST(TextFileWriters, ReportAFailedWrite) {
    // The device can be opened, so the write fails because of the read-only mode and not because
    // of a bad handle.
    OpenFile f(OpenTextFile("/dev/null"));
    ASSERT_NE(f.handle, kInvalidTextFileHandle);
    EXPECT_FALSE(WriteText(f.handle, "x")); // opened for reading only
    EXPECT_FALSE(WriteNewLine(kInvalidTextFileHandle));
}

} // namespace text_file_test
