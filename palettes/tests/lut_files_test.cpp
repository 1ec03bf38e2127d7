// LUT INI files against Python's configparser, names from paths, the folder
// listing and the look-up by name.

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <testsupport/testsupport.h>

#include "builtin_luts.h"
#include "lut_ini_file.h"
#include "lut_library.h"
#include "lut_names.h"

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace lut_files_test {

// The values go into blue, green, red and reserved in that order, and blue wraps at 256: entry 100
// has blue 300 - 256 = 44, green 155 and red 100. No two channels are alike, so a mixed-up order
// is noticed.
MM_LUT distinct() {
    MM_LUT lut{};
    for (int i = 0; i < 256; ++i)
        lut.Entry[i] = {std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i), 0};
    return lut;
}

// All bytes count, including rgbReserved, so a reader that leaves that byte unset would fail.
bool same(const MM_LUT& a, const MM_LUT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds a LUT file with CR LF line ends. The table text comes last, so an empty one leaves the
// table section there but without keys, and another marker makes the file something other than a
// LUT.
std::string lutText(const std::string& table, const std::string& marker = "TRUE") {
    return "[Description]\r\nASCII LUT File=" + marker + "\r\n[Red Green Blue]\r\n" + table;
}

TEST(LutIniFile, WrittenFilesAreReadByConfigparserWithCrLf) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    TempDir dir;
    // Neither sub nor deeper exists, so the writer must create the missing folders.
    const std::string path = dir / "sub" / "deeper" / "Mine.lut";
    ASSERT_TRUE(palettes::writeLutIniFile(path, distinct()));
    const std::string bytes = readFile(path);
    // The first LF must directly follow a CR. If the first LF were bare, the two positions would
    // differ. The script below checks the remaining line ends.
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
    // Keys are kept as written and percent signs have no special meaning. The 256 keys must be
    // there in order from 000 to 255, and each value must be 11 characters, three numbers of three
    // digits with single spaces between them.
    const auto r = testsupport::runPython(R"(
import configparser, sys
data = open(sys.argv[1], 'rb').read()
assert b'\n' not in data.replace(b'\r\n', b''), 'bare LF'
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read_string(data.decode('cp1252'))
assert c['Description']['ASCII LUT File'] == 'TRUE'
t = c['Red Green Blue']
assert list(t.keys()) == ['%03d' % i for i in range(256)], list(t.keys())[:3]
for i in range(256):
    v = t['%03d' % i]
    assert len(v) == 11 and v[3] == ' ' and v[7] == ' ', v
    print(v)
)",
                                          {path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    for (int i = 0; i < 256; ++i) {
        char line[32];
        // distinct() has red i, green 255 - i and blue 3 i.
        std::snprintf(line, sizeof line, "%03d %03d %03d\n", i, 255 - i, (i * 3) & 255);
        expected += line;
    }
    EXPECT_EQ(r.out, expected);
    // Reading the file back with the library's own reader must give the same bytes.
    const auto back = palettes::readLutIniFile(path);
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(same(back.lut, distinct()));
}

TEST(LutIniFile, FilesWrittenByConfigparserAreRead) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    TempDir dir;
    const std::string path = dir / "py.lut";
    // LF lines, lower-case section and key names, " = " around values.
    const auto r = testsupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None)
c['description'] = {'ascii lut file': 'TRUE'}
c['red green blue'] = {'%03d' % i: '%03d %03d %03d' % (255 - i, i, (7 * i) % 256) for i in range(256)}
with open(sys.argv[1], 'w', newline='\n') as f:
    c.write(f)
)",
                                          {path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The reader has to ignore the case of section and key names, trim the spaces around the
    // equals sign and accept plain LF. For entry 40 it must return red 215, green 40 and blue 280
    // - 256 = 24.
    const auto lut = palettes::readLutIniFile(path);
    ASSERT_TRUE(lut.ok());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(lut.lut.Entry[i].rgbRed, 255 - i);
        EXPECT_EQ(lut.lut.Entry[i].rgbGreen, i);
        EXPECT_EQ(lut.lut.Entry[i].rgbBlue, (7 * i) % 256);
        EXPECT_EQ(lut.lut.Entry[i].rgbReserved, 0);
    }
}

TEST(LutIniFile, ValuesAndRefusals) {
    struct Case {
        const char* what;
        std::string text;
        palettes::LutReadError error;
        // The levels expected in entry 0, looked at only when the file is read without an error.
        int red0, green0, blue0;
    };
    // Levels in the text are in the order red, green, blue. Just the low 8 bits of a number are
    // kept: 300 becomes 300 - 256 = 44 and -01 becomes 255, while +12 is read as 12. A key that is
    // missing gives black, but a value with a missing or malformed number rejects the whole file.
    const Case cases[] = {
        {"three levels", lutText("000=255 128 000\r\n"), palettes::LutReadError::None, 255, 128, 0},
        {"low 8 bits, signs", lutText("000=300 -01 +12\r\n"), palettes::LutReadError::None, 44, 255,
         12},
        {"characters past 11 ignored", lutText("000=001 002 003xyz\r\n"),
         palettes::LutReadError::None, 1, 2, 3},
        {"missing key is black", lutText("001=005 005 005\r\n"), palettes::LutReadError::None, 0, 0,
         0},
        {"letters", lutText("000=2a5 128 000\r\n"), palettes::LutReadError::BadNumber, 0, 0, 0},
        {"short value", lutText("000=255 128\r\n"), palettes::LutReadError::BadNumber, 0, 0, 0},
        {"not a lut file", lutText("", "FALSE"), palettes::LutReadError::NotALutFile, 0, 0, 0},
        {"marker missing", "[Description]\r\n[Red Green Blue]\r\n",
         palettes::LutReadError::NotALutFile, 0, 0, 0},
        {"table missing", "[Description]\r\nASCII LUT File=TRUE\r\n",
         palettes::LutReadError::MissingSection, 0, 0, 0},
        {"truncated", "[Descrip", palettes::LutReadError::MissingSection, 0, 0, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One path serves all cases, each overwriting the one before, so nothing may be remembered
        // from an earlier read.
        const std::string path = dir / "case.lut";
        writeFile(path, c.text);
        const auto r = palettes::readLutIniFile(path);
        EXPECT_EQ(r.error, c.error);
        if (r.ok()) {
            EXPECT_EQ(r.lut.Entry[0].rgbRed, c.red0);
            EXPECT_EQ(r.lut.Entry[0].rgbGreen, c.green0);
            EXPECT_EQ(r.lut.Entry[0].rgbBlue, c.blue0);
        }
    }
    EXPECT_EQ(palettes::readLutIniFile(dir / "none.lut").error, palettes::LutReadError::CannotOpen);
    // A folder given in place of a file is reported like a missing file.
    EXPECT_EQ(palettes::readLutIniFile(dir.path().string()).error,
              palettes::LutReadError::CannotOpen);
}

TEST(LutIniFile, WritingKeepsOtherKeysAndFailsOnABadFolder) {
    TempDir dir;
    const std::string path = dir / "keep.lut";
    // The file has a section and a key that the writer doesn't know, an old value for 000 and no
    // marker. Writing must keep the first two, replace the value and add the marker.
    writeFile(path, "[Extra]\r\nNote=hello\r\n[Red Green Blue]\r\n000=001 001 001\r\nfoo=bar\r\n");
    ASSERT_TRUE(palettes::writeLutIniFile(path, palettes::greyLut()));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("Note=hello"), std::string::npos);
    EXPECT_NE(text.find("foo=bar"), std::string::npos);
    EXPECT_NE(text.find("000=000 000 000"), std::string::npos);
    EXPECT_NE(text.find("ASCII LUT File=TRUE"), std::string::npos);

    // A regular file stands where the folder would have to be, so the folder can't be created and
    // the write must return false.
    writeFile(dir / "plainfile", "x");
    EXPECT_FALSE(
        palettes::writeLutIniFile((dir / "plainfile" / "x.lut").string(), palettes::greyLut()));
}

TEST(LutNames, NameFromPathAndUsableNames) {
    struct Case {
        const char* text;
        const char* name;
        bool usable;
    };
    // The name is what follows the last slash, cut at its last dot. So "a.b.lut" gives "a.b",
    // ".lut" gives nothing, and ".." gives ".", which is not usable.
    const Case cases[] = {
        {"Mine", "Mine", true},
        {"/a/b/Mine.lut", "Mine", true},
        {"sub/Mine.txt", "Mine", true},
        {"a.b.lut", "a.b", true},
        {"../x", "x", true},
        {"../..", ".", false},
        {"..", ".", false},
        {"/a/b/", "", false},
        {".lut", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palettes::nameFromPath(c.text), c.name) << c.text;
        EXPECT_EQ(palettes::isUsableName(palettes::nameFromPath(c.text)), c.usable) << c.text;
    }
    // These two are passed without stripping: a name must not be a folder reference or contain a
    // slash.
    EXPECT_FALSE(palettes::isUsableName(".."));
    EXPECT_FALSE(palettes::isUsableName("a/b"));
    EXPECT_EQ(palettes::lutFilePath("/luts/", "Mine"), "/luts/Mine.lut");
}

TEST(LutNames, ListingAndLookUp) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const std::vector<std::string> builtins(palettes::kBuiltinNames.begin(),
                                            palettes::kBuiltinNames.end());
    // An empty setting, an empty folder and a missing folder are all treated alike: the built-in
    // names are listed and no error is raised.
    EXPECT_EQ(palettes::listLutNames(""), builtins);
    EXPECT_EQ(palettes::listLutNames(folder), builtins);
    EXPECT_EQ(palettes::listLutNames(folder + "missing/"), builtins);

    MM_LUT mine = distinct();
    ASSERT_TRUE(palettes::writeLutIniFile(folder + "zeta.lut", mine));
    // Grey.lut and grey.lut must be two separate files, so this test needs a file system that
    // tells upper and lower case apart.
    ASSERT_TRUE(palettes::writeLutIniFile(folder + "Grey.lut", mine));
    ASSERT_TRUE(palettes::writeLutIniFile(folder + "grey.lut", mine));
    // The listing goes by file name and does not check the contents, so broken is listed although
    // it can't be read. The text file and the directory named folder.lut are left out.
    writeFile(dir / "broken.lut", "not an ini file at all");
    writeFile(dir / "other.txt", "x");
    std::filesystem::create_directory(dir / "folder.lut");
    std::vector<std::string> expected = builtins;
    // File names follow the built-in ones with upper case before lower case. Grey appears twice in
    // the full list, once as built-in and once as a file.
    for (const char* n : {"Grey", "broken", "grey", "zeta"})
        expected.push_back(n);
    EXPECT_EQ(palettes::listLutNames(folder), expected);

    // The folder is shared state that lutByName reads, so it is set here and emptied again at the
    // end of the test.
    palettes::setLutFolder(folder);
    // A built-in name wins over a file of the same name. The match is case sensitive, so "grey"
    // goes to the file.
    EXPECT_TRUE(same(palettes::lutByName("Grey"), palettes::greyLut()));
    EXPECT_TRUE(same(palettes::lutByName("grey"), mine));
    EXPECT_TRUE(same(palettes::lutByName("zeta"), mine));
    // A file that can't be read and a name that doesn't exist both give the grey ramp, so a caller
    // gets a usable table in either case.
    EXPECT_TRUE(same(palettes::lutByName("broken"), palettes::greyLut()));
    EXPECT_TRUE(same(palettes::lutByName("nothing"), palettes::greyLut()));
    // This path leads out of the folder and back to the existing zeta.lut. The grey ramp shows
    // that a name containing a slash is not looked up on disk.
    EXPECT_TRUE(same(palettes::lutByName("../" + dir.path().filename().string() + "/zeta"),
                     palettes::greyLut()));
    EXPECT_TRUE(same(palettes::lutByName("Negative"), *palettes::builtinLut("Negative")));
    // The file was found a moment ago, so the grey ramp after its removal shows that the look-up
    // does not keep an old result.
    std::filesystem::remove(dir / "grey.lut");
    EXPECT_TRUE(same(palettes::lutByName("grey"), palettes::greyLut()));
    palettes::setLutFolder("");
    EXPECT_TRUE(same(palettes::lutByName("zeta"), palettes::greyLut()));
}

} // namespace lut_files_test
