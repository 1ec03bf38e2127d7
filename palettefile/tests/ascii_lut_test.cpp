// ASCII LUT files: what we write is read line by line by an independent
// reader, what a plain editor writes is read here, and the reader keeps its
// tolerance for loose files.

#include <string>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "lut_fixtures.h"
#include "palettefile/palettefile.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace ascii_lut_test {

// Repeats one entry line, each copy ended by CR LF. The default line has index 1, red 2, green 3
// and blue 4, so an entry filled from it can be told by its red of 2.
std::string entryLines(int count, const std::string& line = "001 002 003 004") {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\r\n";
    return text;
}

// A round trip alone would pass if writer and reader shared the same mistake, so a Python script
// checks the layout on its own: the heading plus 256 entry lines.
TEST(AsciiLutFile, RoundTripsAndHas257CrLfLinesThatPythonReads) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    TempDir dir;
    const std::string path = dir / "table.txt";
    const LUT_RGB lut = distinctLut();
    ASSERT_EQ(LUT_WriteASCIILUT(path.c_str(), &lut), 1);

    // Prefilled with another value, so that entries the reader leaves alone do not pass for
    // entries it read.
    LUT_RGB back = filledLut(9);
    ASSERT_EQ(LUT_ReadASCIILUT(path.c_str(), &back), 1);
    EXPECT_TRUE(sameLut(back, lut));

    // The split leaves an empty piece behind the last CR LF, which [:-1] drops. A CR or LF still
    // found in the joined pieces would be a line end of another kind.
    const auto r = testsupport::runPython(R"(
import sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n'), 'last line end'
lines = data.split(b'\r\n')[:-1]
assert len(lines) == 257, len(lines)
assert b'\n' not in b''.join(lines) and b'\r' not in b''.join(lines)
assert lines[0] == b'ASCII LUT File', lines[0]
for i, line in enumerate(lines[1:]):
    fields = line.split(b'\t')
    assert len(fields) == 4 and all(len(f) == 3 for f in fields), line
    idx, r, g, b = map(int, fields)
    assert idx == i
    print(r, g, b)
)",
                                          {path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    // Same form as the script's print: three plain numbers, a space between them and LF at the
    // end, so the two outputs compare as whole strings.
    for (const auto& e : lut.Entry)
        expected += std::to_string(e.Red) + " " + std::to_string(e.Green) + " " +
                    std::to_string(e.Blue) + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST(AsciiLutFile, FilesWrittenByPythonAreRead) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    TempDir dir;
    const std::string path = dir / "python.txt";
    // LF lines, spaces instead of tabs, numbers without leading zeros.
    const auto r = testsupport::runPython(R"(
import sys
with open(sys.argv[1], 'w', newline='\n') as f:
    f.write('ASCII LUT File\n')
    for i in range(256):
        f.write('%d %d %d %d\n' % (i, (i * 3) % 256, 255 - i, (i * 5) % 256))
)",
                                          {path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    LUT_RGB lut{};
    ASSERT_EQ(LUT_ReadASCIILUT(path.c_str(), &lut), 1);
    // The factors make red, green and blue differ within most entries, so swapped columns show up.
    // Entry 100, for example, holds 300 % 256 = 44, 155 and 500 % 256 = 244.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(lut.Entry[i].Red, (i * 3) % 256) << i;
        EXPECT_EQ(lut.Entry[i].Green, 255 - i) << i;
        EXPECT_EQ(lut.Entry[i].Blue, (i * 5) % 256) << i;
    }
}

// Each case writes a file and reads it into a table prefilled with 77, so the red values tell
// which entries the reader reached before it accepted or refused the text.
TEST(AsciiLutFile, ReaderToleranceAndRefusals) {
    struct Case {
        const char* what;
        std::string text;
        int result;
        int filled; // entries expected as written by the lines, from 0
    };
    const std::string words = "ASCII LUT File\r\n";
    // The `filled` count is used by the cases without a branch of their own below. In "group cut
    // short" ten whole lines are followed by three numbers, so entries 0 to 9 are filled and entry
    // 10 keeps its 77.
    const Case cases[] = {
        {"plain", words + entryLines(256), 1, 256},
        {"index ignored, low 8 bits", words + "7 300 -1 12\r\n" + entryLines(255), 1, 256},
        {"one line, any whitespace",
         "ASCII\tLUT   File " + std::string(256 * 2, ' ') +
             [] {
                 // 256 groups with index 9 and colours 1, 2, 3, parted by tabs and without a
                 // single line end: the reader has to go by numbers, not by lines.
                 std::string s;
                 for (int i = 0; i < 256; ++i)
                     s += "9 1 2 3\t";
                 return s;
             }(),
         1, 0},
        {"255 entry lines", words + entryLines(255), 0, 255},
        {"group cut short", words + entryLines(10) + "1 2 3", 0, 10},
        {"letters in a group", words + entryLines(3) + "1 2 x 4\r\n" + entryLines(252), 0, 3},
        {"lower-case words", "ascii lut file\r\n" + entryLines(256), 0, 0},
        {"third word not File", "ASCII LUT Table\r\n" + entryLines(256), 0, 0},
        {"word longer than 31", "ASCII LUT File" + std::string(40, 'x') + "\r\n" + entryLines(256),
         0, 0},
        {"empty file", "", 0, 0},
        {"huge numbers wrap",
         words + "0 4294967552 -4294967295 99999999999999999999\r\n" + entryLines(255), 1, 256},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "case.txt";
        writeFile(path, c.text);
        LUT_RGB lut = filledLut(77);
        EXPECT_EQ(LUT_ReadASCIILUT(path.c_str(), &lut), c.result);
        // The colours 300, -1 and 12 keep their low 8 bits: 300 - 256 = 44, -1 gives 255, and 12
        // stays. Entry 1 comes from the first default line, so the odd index 7 has not moved
        // anything.
        if (std::string(c.what) == "index ignored, low 8 bits") {
            EXPECT_EQ(lut.Entry[0].Red, 44);
            EXPECT_EQ(lut.Entry[0].Green, 255);
            EXPECT_EQ(lut.Entry[0].Blue, 12);
            EXPECT_EQ(lut.Entry[1].Red, 2);
        } else if (std::string(c.what) == "huge numbers wrap") {
            // 4294967552 = 2^32 + 256, -4294967295 wraps to 1, and the
            // last is 99999999999999999999 mod 2^32 = 1661992959.
            EXPECT_EQ(lut.Entry[0].Red, 0);
            EXPECT_EQ(lut.Entry[0].Green, 1);
            // The low 8 bits of 1661992959 are 255.
            EXPECT_EQ(lut.Entry[0].Blue, 1661992959u & 0xFF);
        } else if (std::string(c.what) == "one line, any whitespace") {
            EXPECT_EQ(lut.Entry[255].Red, 1);
            EXPECT_EQ(lut.Entry[255].Blue, 3);
        } else {
            // Entries read before a refusal stay in the caller's table, the rest keep 77. A
            // refused heading has a count of 0, so there the whole table must be untouched.
            for (int i = 0; i < 256; ++i) {
                const int expected = i < c.filled ? 2 : 77;
                ASSERT_EQ(lut.Entry[i].Red, expected) << i;
            }
        }
    }
}

// Each failure returns 0, and what was there before stays: the caller's table after a failed read,
// the file on disk after a failed write.
TEST(AsciiLutFile, MissingUnwritableAndNullArgumentsFail) {
    TempDir dir;
    LUT_RGB lut = distinctLut();
    const std::string missing = dir / "none.txt";
    EXPECT_EQ(LUT_ReadASCIILUT(missing.c_str(), &lut), 0);
    EXPECT_TRUE(sameLut(lut, distinctLut()));
    // The folders on this path do not exist, and the writer is expected to fail rather than create
    // them.
    const std::string noFolder = dir / "no" / "such" / "dir" / "t.txt";
    EXPECT_EQ(LUT_WriteASCIILUT(noFolder.c_str(), &lut), 0);
    EXPECT_EQ(LUT_WriteASCIILUT(nullptr, &lut), 0);
    EXPECT_EQ(LUT_WriteASCIILUT(missing.c_str(), nullptr), 0);
    EXPECT_EQ(LUT_ReadASCIILUT(missing.c_str(), nullptr), 0);
    const std::string kept = dir / "kept.txt";
    const LUT_RGB old = filledLut(5);
    ASSERT_EQ(LUT_WriteASCIILUT(kept.c_str(), &old), 1);
    const std::string before = readFile(kept);
    {
        // A table takes 16 bytes of heading and 256 lines of 17 bytes, 4368 in all, so a limit of
        // 2000 bytes stops the write before it is complete.
        FileSizeLimit full(2000);
        EXPECT_EQ(LUT_WriteASCIILUT(kept.c_str(), &lut), 0);
    }
    // Compared byte for byte: the failed write must neither shorten the old file nor mix new lines
    // into it.
    EXPECT_EQ(readFile(kept), before);
}

} // namespace ascii_lut_test
