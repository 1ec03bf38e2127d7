/*
 * Checks how a list of unit names is saved to and loaded from a small text file. The file holds a
 * count, then one unit per line, with CR LF line ends and cp1252 bytes, while the list in memory
 * is UTF-8. Python serves as an independent judge of the format in both directions. The other
 * tests feed damaged bytes to the loader, or make a save fail, and check what is left in the list
 * and on disk.
 */
#include "core/id_codes/units_file.h"

#include "userutility/userutility.h"

#include <testsupport/testsupport.h>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace unitsfiletest {

using slidebank::id_codes::LoadUnitsFile;
using slidebank::id_codes::SaveUnitsFile;
using slidebank::id_codes::UnitsFilePath;
using Units = std::vector<std::string>;

// The list starts with an entry so that a load which appends instead of replacing is caught.
// Loading must report success even for damaged or empty content.
Units ReadBytes(const testsupport::TempDir& dir, const std::string& bytes) {
    const auto file = dir / "Units.ini";
    testsupport::writeFile(file, bytes);
    Units units{"left over"};
    EXPECT_TRUE(LoadUnitsFile(file, units));
    return units;
}

TEST(UnitsFile, LiesInThePerUserSlidebankFolder) {
    const auto file = UnitsFilePath(UserUtility::GetWindowsUserDir());
    EXPECT_EQ(file.filename(), "Units.ini");
    EXPECT_EQ(file.parent_path().filename(), "Slidebank");
    EXPECT_EQ(file.parent_path().parent_path().filename(), "Tarvine Dodizov");
}

// Python judges the bytes we write, and writes a file we read.
TEST(UnitsFile, RoundTripAsBytesInPython) {
    TARVINE_REQUIRE_TOOL(testsupport::python());
    testsupport::TempDir dir;
    // Neither folder exists yet, so the save has to create both.
    const auto file = dir / "deep" / "er" / "Units.ini";
    const Units units{"mg", "", "\xC2\xB5g", "mg/kg"};
    ASSERT_TRUE(SaveUnitsFile(file, units));
    const auto check = testsupport::runPython(
        "import sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data == b'4\\r\\nmg\\r\\n\\r\\n\\xb5g\\r\\nmg/kg\\r\\n', data\n"
        "lines = data.decode('cp1252').split('\\r\\n')\n"
        "assert int(lines[0]) == 4 and lines[3] == '\\u00b5g'\n"
        "open(sys.argv[2], 'wb').write('3\\r\\nkg\\r\\n\\u00b5l\\r\\n\\r\\n'.encode('cp1252'))\n",
        {file.string(), (dir / "python.ini").string()});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    Units back;
    ASSERT_TRUE(LoadUnitsFile(file, back));
    EXPECT_EQ(back, units);
    Units fromPython;
    ASSERT_TRUE(LoadUnitsFile(dir / "python.ini", fromPython));
    EXPECT_EQ(fromPython, (Units{"kg", "\xC2\xB5l", ""}));
}

TEST(UnitsFile, ShortOrDamagedFilesGiveWhatWasRead) {
    // A unit counts once its CR or TAB has been read: "kg" at the end of the file is lost, "kg"
    // with a CR is kept. The count is an upper limit, so 2147483647 with one line gives one unit,
    // while a negative or unreadable count gives none.
    const struct {
        const char* name;
        std::string bytes;
        Units units;
    } cases[] = {
        {"count above the lines", "5\r\nmg\r\nml\r\nkg\r\n", {"mg", "ml", "kg"}},
        {"last unit without CR", "2\r\nmg\r\nkg", {"mg"}},
        {"last unit without LF", "2\r\nmg\r\nkg\r", {"mg", "kg"}},
        {"huge count", "2147483647\r\nmg\r\n", {"mg"}},
        {"count beyond 32 bits", "99999999999999999999\r\nmg\r\n", {"mg"}},
        {"negative count", "-3\r\nmg\r\n", {}},
        {"count not a number", "units\r\nmg\r\n", {}},
        {"unit ends at a TAB", "1\r\nmg\tper kg\r\n", {"mg"}},
        {"LF alone inside a line is dropped", "1\r\nm\ng\r\n", {"mg"}},
        {"empty file", "", {}},
        {"one long token", "1\r\n" + std::string(100000, 'x'), {}},
        {"fewer lines than counted, empty unit", "3\r\n\r\n", {""}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases)
        EXPECT_EQ(ReadBytes(dir, c.bytes), c.units) << c.name;
}

// Unlike an empty file, which loads as an empty list, a missing one returns false and touches
// nothing.
TEST(UnitsFile, MissingFileLeavesTheListAlone) {
    testsupport::TempDir dir;
    Units units{"mg"};
    EXPECT_FALSE(LoadUnitsFile(dir / "none" / "Units.ini", units));
    EXPECT_EQ(units, Units{"mg"});
}

// A save that cannot finish (here: the file-size limit of the process cuts
// the write, as a full disk would) keeps the list of the last good save.
TEST(UnitsFile, FailedSaveKeepsThePreviousFile) {
    testsupport::TempDir dir;
    const auto file = dir / "Units.ini";
    ASSERT_TRUE(SaveUnitsFile(file, {"mg", "kg"}));
    const std::string before = testsupport::readFile(file);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error instead,
    // so this must come before the limit is lowered.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The new content needs 28 bytes (3 for the count line, 23 for the unit, 2 for its line end),
    // so 8 cuts it short. The hard limit stays, which allows the old value to be restored.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and judged after the limit is restored, since the limit would also hit
    // test output written to a file.
    const bool saved = SaveUnitsFile(file, {"micrograms per kilogram"});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(saved);
    EXPECT_EQ(testsupport::readFile(file), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

// The second file is shorter, 6 bytes against 15, so a write over the old content without
// truncation would leave a tail.
TEST(UnitsFile, SaveReplacesTheWholeFile) {
    testsupport::TempDir dir;
    const auto file = dir / "Units.ini";
    ASSERT_TRUE(SaveUnitsFile(file, {"mg", "kg", "ml"}));
    ASSERT_TRUE(SaveUnitsFile(file, {"g"}));
    EXPECT_EQ(testsupport::readFile(file), "1\r\ng\r\n");
}

} // namespace unitsfiletest
