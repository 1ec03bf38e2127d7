/*
 * Checks reading and writing of the session's ini file, which holds the save directory and the
 * recent file list. The reader and writer take a base path without extension, while the tests put
 * ".ini" on it when they touch the file themselves. Written files are read back through Python's
 * configparser, so that an error shared by the project's own reader and writer would still show.
 * The tests that use the disk each work in a TempDir of their own.
 */
#include "core/session/session_settings.h"

#include "testsupport/testsupport.h"

using namespace slidebank;
using testsupport::readFile;
using testsupport::runPython;
using testsupport::writeFile;

namespace session_settings_test {

// Reads the file with Python's configparser and prints "section|key|value"
// lines, keys as configparser folds them.
std::string dumpWithConfigParser(const std::filesystem::path& ini) {
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // turn to lower case. A section without keys prints no line.
    const auto result = runPython(R"(
import configparser, sys
p = configparser.ConfigParser(interpolation=None, strict=False)
p.optionxform = str
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    p.read_file(f)
for s in p.sections():
    for k, v in p.items(s):
        print(f"{s}|{k}|{v}")
)",
                                  {ini.string()});
    // An ASSERT cannot be used in a function that returns a value, so after a failed script the
    // output is still returned and the caller's comparison runs on it.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST(SessionSettings, BasePathUnderTheUsersDataFolder) {
    EXPECT_EQ(settingsBasePath("/home/u/.local/share"),
              std::filesystem::path("/home/u/.local/share/Tarvine Dodizov/Slidebank/LastSession"));
}

TEST(SessionSettings, MissingFileGivesNothing) {
    testsupport::TempDir dir;
    const SessionSettings s = readSessionSettings(dir / "none/LastSession");
    EXPECT_EQ(s.saveDirectory, "");
    EXPECT_TRUE(s.recentFiles.empty());
}

TEST(SessionSettings, OnlyKeysOneToFiveWithValuesAreRead) {
    testsupport::TempDir dir;
    writeFile(dir / "LastSession.ini", "[Files]\r\nSave Directory=/data/assays\r\n"
                                       "[Most Recent]\r\n1=/data/a.qdb\r\n2=\r\n3=/data/c.qdb\r\n"
                                       "7=/data/g.qdb\r\n");
    // Key 2 is empty and key 7 is out of range, so the list closes up to two entries, with the
    // file of key 3 in second place.
    const SessionSettings s = readSessionSettings(dir / "LastSession");
    EXPECT_EQ(s.saveDirectory, "/data/assays");
    EXPECT_EQ(s.recentFiles, (RecentFileList{"/data/a.qdb", "/data/c.qdb"}));
}

TEST(SessionSettings, RewriteRenumbersAndKeepsForeignSections) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    testsupport::TempDir dir;
    const auto ini = dir / "LastSession.ini";
    writeFile(ini, "[Print Setup]\r\nColumns=3\r\nRows=4\r\n"
                   "[Most Recent]\r\n1=/data/a.qdb\r\n3=/data/c.qdb\r\n7=/data/g.qdb\r\n"
                   "[Stats]\r\nSelected=Tail_DNA;Olive_TM\r\n"
                   "[Files]\r\nSave Directory=/old\r\nOther Key=kept\r\n");
    SessionSettings s = readSessionSettings(dir / "LastSession");
    s.saveDirectory = "/data/Études";
    // The opened file goes to the front: a, c becomes d, a, c, written as keys 1 to 3. The old key
    // 7 was never read, so it is gone after the rewrite.
    noteOpenedFile(s.recentFiles, "/data/Études/d.qdb");
    ASSERT_TRUE(writeSessionSettings(dir / "LastSession", s));

    const std::string dump = dumpWithConfigParser(ini);
    // The erased section comes back at the end of the file.
    EXPECT_EQ(dump, "Print Setup|Columns|3\n"
                    "Print Setup|Rows|4\n"
                    "Stats|Selected|Tail_DNA;Olive_TM\n"
                    "Files|Save Directory|/data/Études\n"
                    "Files|Other Key|kept\n"
                    "Most Recent|1|/data/Études/d.qdb\n"
                    "Most Recent|2|/data/a.qdb\n"
                    "Most Recent|3|/data/c.qdb\n");
    // The parser's dump drops line ends, so they are looked for in the raw bytes.
    EXPECT_NE(readFile(ini).find("\r\n"), std::string::npos) << "line ends kept";

    const SessionSettings again = readSessionSettings(dir / "LastSession");
    EXPECT_EQ(again.saveDirectory, "/data/Études");
    EXPECT_EQ(again.recentFiles, s.recentFiles);
}

TEST(SessionSettings, WriteMakesTheFolderAndAnEmptyListLeavesAnEmptySection) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    testsupport::TempDir dir;
    const auto base = settingsBasePath(dir.path());
    ASSERT_TRUE(writeSessionSettings(base, SessionSettings{"/x", {}}));
    auto file = base;
    // Appending with += extends the last name to "LastSession.ini"; the / operator would have made
    // ".ini" an entry below it.
    file += ".ini";
    EXPECT_EQ(dumpWithConfigParser(file), "Files|Save Directory|/x\n");
}

TEST(SessionSettings, UnwritableFileIsReportedNotThrown) {
    testsupport::TempDir dir;
    // A plain file standing where the folder should be makes the write fail whatever rights the
    // test runs with.
    writeFile(dir / "plainfile", "not a folder");
    EXPECT_FALSE(
        writeSessionSettings(dir / "plainfile/LastSession", SessionSettings{"/x", {"/a"}}));
}

} // namespace session_settings_test
