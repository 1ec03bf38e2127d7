/*
 * Runs the file-backed ini classes against real files in a temporary directory, comparing both the
 * values read back and the exact bytes on disk. The MemIniFile tests cover defaults, number
 * formats, encodings, line endings and errors, where nothing is saved until UpdateFile; the
 * IniFile tests cover writes that reach the disk at once. Two tests exchange files with Python's
 * configparser as an outside check, and the last one runs a large file through the same steps.
 */
#include "platform/ini/ini_file.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

namespace ini_file_test {

namespace fs = std::filesystem;
using platform::IniError;
using platform::IniFile;
using platform::MemIniFile;
using platform::TextEncoding;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The same expectations hold for a file with unusable values and for no file at all, so the loop
// runs over both.
TEST(MemIniFile, EveryReadFallsBackToItsOwnDefault) {
    TempDir dir;
    writeFile(dir / "s.ini", "[Stats]\r\nDecimal Places=abc\r\nEmpty=\r\nPct=12.5x\r\n"
                             "Flag=yes\r\nBig=99999999999\r\n");
    MemIniFile present(dir / "s.ini");
    MemIniFile missing(dir / "absent.ini");
    for (const MemIniFile* ini : {&present, &missing}) {
        EXPECT_EQ(ini->ReadString("Stats", "Heading", "Group "), "Group ");
        EXPECT_EQ(ini->ReadString("Nope", "Heading", ""), "");
        EXPECT_EQ(ini->ReadInteger("Stats", "Decimal Places", 3), 3);
        EXPECT_EQ(ini->ReadInteger("Stats", "Empty", -7), -7);
        // 99999999999 does not fit 32 bits and gives the default; it is not clamped.
        EXPECT_EQ(ini->ReadInteger("Stats", "Big", 5), 5);
        EXPECT_EQ(ini->ReadFloat("Stats", "Pct", 50.0), 50.0);
        // yes is not a number, so each call gets its own default back.
        EXPECT_TRUE(ini->ReadBool("Stats", "Flag", true));
        EXPECT_FALSE(ini->ReadBool("Stats", "Flag", false));
        EXPECT_FALSE(ini->ReadBool("Stats", "Missing", false));
    }
    // Present but empty is a value, not a missing key.
    EXPECT_EQ(present.ReadString("Stats", "Empty", "dflt"), "");
}

TEST(MemIniFile, TypedValuesRoundTrip) {
    TempDir dir;
    fs::path p = dir / "t.ini";
    {
        MemIniFile ini(p);
        // The smallest 32-bit value, built by subtraction because 2147483648 alone does not fit an
        // int.
        ini.WriteInteger("T", "Neg", -2147483647 - 1);
        ini.WriteBool("T", "On", true);
        ini.WriteBool("T", "Off", false);
        ini.WriteFloat("T", "Third", 1.0 / 3.0);
        ini.WriteFloat("T", "Huge", 1e300);
        ini.WriteString("T", "Group", "Group ");
        ini.UpdateFile();
    }
    MemIniFile back(p);
    EXPECT_EQ(back.ReadInteger("t", "neg", 0), -2147483647 - 1);
    EXPECT_TRUE(back.ReadBool("T", "On", false));
    EXPECT_FALSE(back.ReadBool("T", "Off", true));
    // Only 15 digits are stored, so a third comes back close but not equal; 1e300 needs one digit
    // and is exact.
    EXPECT_NEAR(back.ReadFloat("T", "Third", 0), 1.0 / 3.0, 1e-15);
    EXPECT_EQ(back.ReadFloat("T", "Huge", 0), 1e300);
    EXPECT_EQ(back.ReadString("T", "Group", ""), "Group ");
    EXPECT_EQ(readFile(p), "[T]\r\nNeg=-2147483648\r\nOn=1\r\nOff=0\r\n"
                           "Third=0.333333333333333\r\nHuge=1e+300\r\nGroup=Group \r\n");
}

// Signs, blanks and the two hexadecimal prefixes are accepted; trailing text, a bare $ and
// decimals past the signed range are not.
TEST(MemIniFile, ParsesTheIntegerSpellingsOfTheClassLibrary) {
    struct Case {
        const char* text;
        std::int32_t expected; // -99: falls back to the default
    };
    const Case cases[] = {
        {"42", 42},          {" 42 ", 42},   {"+7", 7},         {"-0", 0},
        {"$1F", 31},         {"0x1f", 31},   {"$FFFFFFFF", -1}, {"2147483647", 2147483647},
        {"2147483648", -99}, {"12abc", -99}, {"", -99},         {"1.5", -99},
        {"$", -99}};
    for (const auto& c : cases) {
        auto v = platform::initext::ParseInteger(c.text);
        EXPECT_EQ(v.value_or(-99), c.expected) << "'" << c.text << "'";
    }
}

TEST(MemIniFile, RewriteKeepsForeignSectionsCommentsAndCrLf) {
    TempDir dir;
    fs::path p = dir / "LastSession.ini";
    const std::string before = "[Files]\r\nSave Directory=/old\r\n\r\n"
                               "; summary table\r\n[SumStats]\r\nMean=1\r\n\r\n"
                               "[Most Recent]\r\n1=/x.qdb\r\n";
    writeFile(p, before);
    MemIniFile ini(p);
    ini.WriteString("files", "save directory", "/new");
    ini.EraseSection("most recent");
    // Written back after the erase, the section lands at the end and reuses the blank line still
    // there, so no second one appears.
    ini.WriteString("Most Recent", "1", "/y.qdb");
    ini.UpdateFile();
    EXPECT_EQ(readFile(p), "[Files]\r\nSave Directory=/new\r\n\r\n"
                           "; summary table\r\n[SumStats]\r\nMean=1\r\n\r\n"
                           "[Most Recent]\r\n1=/y.qdb\r\n");
}

TEST(MemIniFile, LineEndingsFollowTheFileAndNewFilesGetCrLf) {
    TempDir dir;
    writeFile(dir / "unix.ini", "[a]\nk=1\n");
    MemIniFile unix(dir / "unix.ini");
    unix.WriteInteger("a", "j", 2);
    unix.UpdateFile();
    EXPECT_EQ(readFile(dir / "unix.ini"), "[a]\nk=1\nj=2\n");

    // No file exists yet, so CRLF is used, and a blank line is put between the sections but not
    // before the first.
    MemIniFile fresh(dir / "new.ini");
    fresh.WriteInteger("a", "k", 1);
    fresh.WriteInteger("b", "k", 2);
    fresh.UpdateFile();
    EXPECT_EQ(readFile(dir / "new.ini"), "[a]\r\nk=1\r\n\r\n[b]\r\nk=2\r\n");
}

TEST(MemIniFile, FilesHoldWindows1252UnlessToldOrMarkedOtherwise) {
    TempDir dir;
    // In Windows-1252 the byte B5 is the micro sign and 80 the euro sign; callers see them as
    // UTF-8, in two and three bytes.
    writeFile(dir / "ansi.ini", "[Units]\r\nName=\xB5g/ml \x80\r\n");
    MemIniFile ansi(dir / "ansi.ini");
    EXPECT_EQ(ansi.ReadString("Units", "Name", ""), "\xC2\xB5g/ml \xE2\x82\xAC");
    ansi.WriteString("Units", "Other", "caf\xC3\xA9");
    ansi.UpdateFile();
    EXPECT_EQ(readFile(dir / "ansi.ini"), "[Units]\r\nName=\xB5g/ml \x80\r\nOther=caf\xE9\r\n");

    writeFile(dir / "bom.ini", "\xEF\xBB\xBF[U]\nName=\xC2\xB5\n");
    MemIniFile bom(dir / "bom.ini");
    EXPECT_EQ(bom.ReadString("u", "name", ""), "\xC2\xB5");
    // This character has no Windows-1252 byte, so it survives only if the mark keeps the file in
    // UTF-8.
    bom.WriteString("U", "Jp", "\xE6\x97\xA5");
    bom.UpdateFile();
    EXPECT_EQ(readFile(dir / "bom.ini"), "\xEF\xBB\xBF[U]\nName=\xC2\xB5\nJp=\xE6\x97\xA5\n");

    // UTF-8 by request adds no mark to the file.
    MemIniFile utf8(dir / "utf8.ini", TextEncoding::Utf8);
    utf8.WriteString("U", "Jp", "\xE6\x97\xA5");
    utf8.UpdateFile();
    EXPECT_EQ(readFile(dir / "utf8.ini"), "[U]\r\nJp=\xE6\x97\xA5\r\n");
}

TEST(MemIniFile, OneByteAboveAsciiAnywhereInTheFileIsConverted) {
    // Files read a word at a time to see whether they are plain ASCII: the
    // byte may sit at any place in a word or in the tail after the last one.
    TempDir dir;
    // The value starts at offset 7, so the high byte moves from offset 7 to 23 and meets each of
    // the eight places in a word.
    for (std::size_t pad = 0; pad <= 16; ++pad) {
        const std::string value = std::string(pad, 'v') + "\xE9" + std::string(16 - pad, 'w');
        writeFile(dir / "one.ini", "[S]\r\nK=" + value + "\r\n");
        const std::string read = MemIniFile(dir / "one.ini").ReadString("S", "K", "");
        EXPECT_EQ(read, std::string(pad, 'v') + "\xC3\xA9" + std::string(16 - pad, 'w')) << pad;
    }
}

TEST(MemIniFile, ListsSectionsKeysAndValues) {
    TempDir dir;
    // ITEMS repeats Items in another spelling, so it must neither be listed nor change the value
    // 2.
    writeFile(dir / "l.ini", "[Group]\nItems=2\nItem1=a\nITEMS=dup\n[Individual]\n");
    MemIniFile ini(dir / "l.ini");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Group", "Individual"}));
    EXPECT_EQ(ini.ReadSection("group"), (std::vector<std::string>{"Items", "Item1"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("GROUP"), (Pairs{{"Items", "2"}, {"Item1", "a"}}));
    EXPECT_TRUE(ini.SectionExists("individual"));
    EXPECT_FALSE(ini.SectionExists("Stats"));
    EXPECT_TRUE(ini.ValueExists("group", "item1"));
    EXPECT_FALSE(ini.ValueExists("Individual", "Item1"));
}

TEST(MemIniFile, UnwritableOrUnreadableFilesThrow) {
    TempDir dir;
    // The missing folder is no error while reading; it only shows when the file is to be written.
    MemIniFile nowhere(dir / "missing-folder" / "x.ini");
    nowhere.WriteString("a", "b", "c");
    EXPECT_THROW(nowhere.UpdateFile(), IniError);
    fs::create_directory(dir / "folder.ini");
    EXPECT_THROW(MemIniFile(dir / "folder.ini"), IniError);
}

TEST(IniFile, WritesGoStraightToDiskAndOtherObjectsSeeThem) {
    TempDir dir;
    fs::path p = dir / "ZQ.INI";
    writeFile(p, "[Map Options]\r\nGamma=1\r\n");
    // Two objects on one path: what one writes the other must see at its next read, without any
    // update call.
    IniFile a(p), b(p);
    a.WriteInteger("Auto Time Out Message Box", "Max Delay", 10);
    EXPECT_EQ(b.ReadInteger("AUTO TIME OUT MESSAGE BOX", "max delay", 20), 10);
    b.DeleteKey("map options", "gamma");
    EXPECT_FALSE(a.ValueExists("Map Options", "Gamma"));
    // Deleting the last key leaves the header, so the section still exists.
    EXPECT_TRUE(a.SectionExists("Map Options"));
    a.EraseSection("Map Options");
    // The erased section takes the blank line after it along.
    EXPECT_EQ(readFile(p), "[Auto Time Out Message Box]\r\nMax Delay=10\r\n");
}

TEST(IniFile, ReadingOrDeletingNeverCreatesTheFile) {
    TempDir dir;
    IniFile ini(dir / "absent.ini");
    EXPECT_EQ(ini.ReadInteger("s", "k", 20), 20);
    ini.DeleteKey("s", "k");
    ini.EraseSection("s");
    EXPECT_FALSE(fs::exists(dir / "absent.ini"));

    // A directory in place of the file makes loading fail. Reads answer with the default, but a
    // write must throw, since saving over content it could not read would lose it.
    fs::create_directory(dir / "unreadable.ini");
    IniFile folder(dir / "unreadable.ini");
    EXPECT_EQ(folder.ReadInteger("Auto Time Out Message Box", "Max Delay", 20), 20);
    EXPECT_THROW(folder.WriteInteger("s", "k", 1), IniError);
}

// Python's configparser is an independent reader: whatever we write must be
// an ini file it reads with the same sections and values. It lowercases key
// names, so keys compare without case.
TEST(MemIniFileOracle, ConfigparserReadsWhatWeWrite) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    TempDir dir;
    fs::path p = dir / "LastSession.ini";
    writeFile(p, "; kept\r\n[Vendor]\r\nOpaque=1\r\n");
    MemIniFile ini(p);
    ini.WriteString("Files", "Save Directory", "/data/assays");
    ini.WriteString("Most Recent", "1", "/data/a.qdb");
    ini.WriteInteger("Print Setup", "Columns", 3);
    // Given in UTF-8 and stored as the single byte B5, which the script decodes as cp1252 and
    // prints as UTF-8 again.
    ini.WriteString("Units", "Name", "\xC2\xB5g");
    ini.UpdateFile();

    // Interpolation is off so that a percent sign would be plain text, and the output goes out as
    // bytes so that Python's locale does not alter it.
    auto r = testsupport::runPython(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "for s in c.sections():\n"
        "    for k, v in c.items(s):\n"
        "        sys.stdout.buffer.write(f'{s}|{k}|{v}\\n'.encode('utf-8'))\n",
        {p.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Vendor|opaque|1\n"
                     "Files|save directory|/data/assays\n"
                     "Most Recent|1|/data/a.qdb\n"
                     "Print Setup|columns|3\n"
                     "Units|name|\xC2\xB5g\n");
}

TEST(MemIniFileOracle, WeReadWhatConfigparserWrites) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    TempDir dir;
    fs::path p = dir / "py.ini";
    // optionxform = str keeps the case of the keys. configparser writes spaces around the equals
    // sign, so this also checks that they are trimmed.
    auto r = testsupport::runPython("import configparser, sys\n"
                                    "c = configparser.ConfigParser(interpolation=None)\n"
                                    "c.optionxform = str\n"
                                    "c['Print Setup'] = {'Columns': '4', 'Rows': '2'}\n"
                                    "c['Files'] = {'Save Directory': '/srv/x y'}\n"
                                    "with open(sys.argv[1], 'w') as f: c.write(f)\n",
                                    {p.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    MemIniFile ini(p);
    EXPECT_EQ(ini.ReadInteger("print setup", "COLUMNS", 1), 4);
    EXPECT_EQ(ini.ReadInteger("Print Setup", "Rows", 1), 2);
    EXPECT_EQ(ini.ReadString("Files", "Save Directory", ""), "/srv/x y");
}

// A region file of 16 000 objects (about 160 000 keys in one section, a
// megabyte) read key by key, rewritten and written back: quadratic costs
// would take minutes here, and the result is checked byte for byte.
TEST(MemIniFile, ASixteenThousandRegionFileReadsAndWritesWhole) {
    constexpr int kRegions = 16000;
    const char* const kKeys[] = {"Label",          "Class Name",         "Overlay Type",
                                 "Overlay Colour", "Overlay Line Width", "Number Of Points",
                                 "Region Points"};
    // Region r holds r * 7 + shift under each key. Shift 0 builds the input and shift 1 the text
    // expected after each value was raised by one.
    auto regionText = [&](int shift) {
        std::string text;
        text.reserve(std::size_t(kRegions) * 200);
        text += "[Other]\r\nKeep=1\r\n\r\n[Region List 4.0]\r\n";
        text += "Number Of Regions=" + std::to_string(kRegions) + "\r\n";
        for (int r = 1; r <= kRegions; ++r) {
            for (const char* key : kKeys) {
                text.append("Region").append(std::to_string(r)).append(" ").append(key);
                text.append("=").append(std::to_string(r * 7 + shift)).append("\r\n");
            }
        }
        return text;
    };
    TempDir dir;
    const fs::path p = dir / "regions.ini";
    writeFile(p, regionText(0));
    {
        MemIniFile ini(p);
        ASSERT_EQ(ini.ReadInteger("Region List 4.0", "Number Of Regions", 0), kRegions);
        // Runs from the last region to the first, against file order, and with REGION in capitals,
        // so lookups cannot lean on order or exact spelling.
        for (int r = kRegions; r >= 1; --r) {
            const std::string stem = "REGION" + std::to_string(r) + " ";
            for (const char* key : kKeys) {
                const std::int32_t v = ini.ReadInteger("region list 4.0", stem + key, -1);
                ASSERT_EQ(v, r * 7) << stem << key;
                ini.WriteInteger("Region List 4.0", stem + key, v + 1);
            }
        }
        // One count line and seven keys for each region: 112001 entries, none added by the
        // rewrites.
        EXPECT_EQ(ini.ReadSectionValues("Region List 4.0").size(), 1 + 7u * kRegions);
        ini.WriteString("Other", "Added", "x");
        ini.UpdateFile();
    }
    std::string expected = regionText(1);
    // The first blank line ends [Other], so Added goes in right after Keep=1.
    expected.insert(expected.find("\r\n\r\n"), "\r\nAdded=x");
    EXPECT_EQ(readFile(p), expected);
}

} // namespace ini_file_test
