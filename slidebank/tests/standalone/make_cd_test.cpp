/*
 * Runs the CD command on a small made-up installation and checks the tree it leaves, the messages
 * it gives and the progress it reports. The fixture builds the installation, a test writes a
 * definition file with ini() and passes it to make(), and the recording doubles from
 * cd_test_support.h catch what a user would have seen. The files' contents name their origin, so a
 * copied file tells which source folder it was taken from. Successful, missing and failing inputs
 * are all covered.
 */
#include "core/standalone/make_cd.h"

#include "cd_test_support.h"

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

namespace cdtest {

namespace fs = std::filesystem;

// A program folder, a system folder, a help folder beside the program's
// folder and a database, with files that say where they came from.
class MakeCd : public ::testing::Test {
protected:
    // libsys.so exists in both the program and the system folder, and manual.pdf in both the
    // system and the Help folder, each with different bytes. Without these pairs a wrong search
    // order would go unnoticed. The Help folder lies beside bin, not inside it.
    void SetUp() override {
        root = dir.path();
        places.programDir = root / "install" / "bin";
        places.systemDir = root / "system";
        fs::create_directories(places.programDir);
        fs::create_directories(places.systemDir);
        fs::create_directories(root / "install" / "Help" / "Guides");
        put(places.programDir / "slidebank", "program");
        put(places.programDir / "libtool.so", "program's libtool");
        put(places.programDir / "libsys.so", "program's libsys");
        put(places.systemDir / "libsys.so", "system's libsys");
        put(places.systemDir / "manual.pdf", "system's manual");
        put(root / "install" / "Help" / "Guides" / "manual.pdf", "help manual");
        put(root / "extra.txt", "extra");
        source = root / "db" / "Assay7_RAW.qdb";
        fs::create_directories(source.parent_path());
        put(source, "database bytes");
        target = root / "cd";
        fs::create_directories(target);
    }

    // Creates the parent folders first, so tests can name files in folders that do not exist yet.
    static void put(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        testsupport::writeFile(p, bytes);
    }

    fs::path ini(const std::string& text) {
        const fs::path p = places.programDir / slidebank::kCdDefinitionFile;
        put(p, text);
        return p;
    }

    // The target is passed with a slash at its end. Only the file name of copyName shows up in the
    // results: the folder "/db" in the default is never created, and the copy lands in the
    // target's data folder.
    void make(const fs::path& definition, const std::string& copyName = "/db/Assay7_COPY.qdb") {
        slidebank::MakeStandaloneCD(definition.string(), target.string() + "/", source.string(),
                                    copyName, places, progress, messages);
    }

    // Gives an empty text when no box was shown, because back() on an empty vector is undefined;
    // the comparison then fails in the ordinary way.
    std::string lastMessage() const {
        return messages.shown.empty() ? std::string() : messages.shown.back().text;
    }

    testsupport::TempDir dir;
    fs::path root, source, target;
    slidebank::CdPlaces places;
    RecordingProgress progress;
    RecordingMessages messages;
};

// libsys.so is listed under APP PATH and again under System32, and both sections copy to Program,
// so the system's file, copied later, is the one that remains. The Empty section has no items but
// still counts among the six that share the progress range.
const char* const kDefinition = "[File]\r\n"
                                "DataDirectory=Data\\Assays\r\n"
                                "SystemDirectory=Program\r\n"
                                "HelpDirectory=Help\\Guides\r\n"
                                "[autorun]\r\n"
                                "OPEN=Program\\slidebank\r\n"
                                "[APP PATH]\r\n"
                                "Items=3\r\n"
                                "Item0=slidebank\r\n"
                                "Item1=libtool.so\r\n"
                                "Item2=libsys.so\r\n"
                                "[System32]\r\n"
                                "Items=1\r\n"
                                "Item0=libsys.so\r\n"
                                "[Help]\r\n"
                                "Items=1\r\n"
                                "Item0=manual.pdf\r\n"
                                "[Empty]\r\n"
                                "Items=0\r\n";

// The whole tree against the one expected; the search orders decide which
// of two files of one name arrives (the later section overwrites).
TEST_F(MakeCd, WritesTheTreeOfTheDefinitionFile) {
    TARVINE_REQUIRE_TOOL("diff");
    const fs::path definition = ini(kDefinition);
    // The positions checked below are cut to whole numbers. APP PATH starts at 20 + 80 * 2 / 6 =
    // 46.7, giving 46, and its three items move on by 80 / 6 / 3 = 4.4 each, giving 51 and 55.
    // System32 starts at 60 and Help at 73.3, giving 73. The Empty section reports nothing.
    make(definition);

    const fs::path expected = root / "expected";
    put(expected / "Data" / "Assays" / "Assay7_COPY.qdb", "database bytes");
    fs::create_directories(expected / "Program");
    put(expected / "Program" / "slidebank", "program");
    put(expected / "Program" / "libtool.so", "program's libtool");
    put(expected / "Program" / "libsys.so", "system's libsys");
    put(expected / "Help" / "Guides" / "manual.pdf", "help manual");
    // diff exits with 0 only if neither tree has a file the other lacks and all contents agree.
    // autorun.inf is left out here because it has a test of its own.
    const auto diff =
        testsupport::run({"diff", "-r", "-x", "autorun.inf", expected.string(), target.string()});
    EXPECT_EQ(diff.exitCode, 0) << diff.out << diff.err;

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "All files copied successfully.");
    EXPECT_EQ(messages.shown[0].caption, "Make CD");
    EXPECT_EQ(messages.shown[0].flags, 0x2040);
    EXPECT_EQ(progress.caption, "Make CD");
    EXPECT_EQ(progress.text, "Copying files to selected directory.  This may take some time.");
    EXPECT_FALSE(progress.visible);
    // 6 sections share 80 after the first 20: the database, the autorun
    // file, then APP PATH (section 2) item by item, System32, Help.
    EXPECT_EQ(progress.positions, (std::vector<int>{10, 20, 46, 51, 55, 60, 73}));
    // The database is copied, not moved, and its bytes stay as they were.
    EXPECT_EQ(testsupport::readFile(source), "database bytes");
}

// autorun.inf is the definition file with OPEN extended by the database
// copy's place, read back by an independent ini reader.
TEST_F(MakeCd, AutorunOpensTheCopiedDatabase) {
    TARVINE_REQUIRE_PYTHON_MODULE("configparser");
    make(ini(kDefinition));
    const fs::path autorun = target / "autorun.inf";
    // Keys keep their case here as well, since OPEN and Items are looked up as written.
    const auto read = testsupport::runPython("import configparser, sys\n"
                                             "c = configparser.ConfigParser(interpolation=None)\n"
                                             "c.optionxform = str\n"
                                             "c.read(sys.argv[1], encoding='cp1252')\n"
                                             "print(c['autorun']['OPEN'])\n"
                                             "print(c['APP PATH']['Items'])\n",
                                             {autorun.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // The database is given relative to the program's folder: from Program one step up, then down
    // into Data\Assays.
    EXPECT_EQ(read.out, "Program\\slidebank ..\\Data\\Assays\\Assay7_COPY.qdb\n3\n");
    const std::string bytes = testsupport::readFile(autorun);
    // The parser drops spaces around the equals sign and the line ends, so the raw bytes are
    // checked for both.
    EXPECT_NE(bytes.find("OPEN=Program\\slidebank ..\\Data\\Assays\\Assay7_COPY.qdb\r\n"),
              std::string::npos);
}

// Section names are compared exactly: "help" is an ordinary section, whose
// items are taken as written and go to SystemDirectory. Without a File
// section every folder is the target itself; an empty copy name keeps the
// database's name.
TEST_F(MakeCd, LowerCaseHelpAndNoFileSection) {
    const fs::path definition =
        ini("[autorun]\r\nOPEN=run\r\n[help]\r\nItems=1\r\nItem0=" + (root / "extra.txt").string() +
            "\r\n");
    // With an empty copy name the database arrives as Assay7_RAW.qdb, directly in the target
    // because no DataDirectory is given.
    make(definition, "");
    EXPECT_EQ(lastMessage(), "All files copied successfully.");
    EXPECT_EQ(testsupport::readFile(target / "Assay7_RAW.qdb"), "database bytes");
    EXPECT_EQ(testsupport::readFile(target / "extra.txt"), "extra");
    // The recursive walk counts folders too, so a total of three also shows that no folder was
    // made.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(target))
        ++entries;
    EXPECT_EQ(entries, 3u); // the database, extra.txt, autorun.inf
    // The literal stands for two backslashes in a row, with the empty DataDirectory between them.
    EXPECT_NE(testsupport::readFile(target / "autorun.inf").find("OPEN=run ..\\\\Assay7_RAW.qdb"),
              std::string::npos);
}

TEST_F(MakeCd, MissingDefinitionFileChangesNothing) {
    const fs::path missing = places.programDir / "dbcd.ini";
    make(missing);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Unable to find ini file '" + missing.string() + "'. Cannot make CD.");
    EXPECT_EQ(messages.shown[0].flags, 0x2010);
    // Tests shown rather than visible, since visible would also be false after a window had opened
    // and closed.
    EXPECT_FALSE(progress.shown);
    EXPECT_TRUE(fs::is_empty(target));
}

// Every failed copy is reported with the system's text, and the copying
// stops at the first failed item.
TEST_F(MakeCd, FailuresAreReportedWithTheSystemsText) {
    // The first item is a full path and copies; the second is a bare name that exists in no folder
    // and fails.
    const fs::path definition = ini("[File]\r\nSystemDirectory=Program\r\n"
                                    "[First]\r\nItems=2\r\nItem0=" +
                                    (root / "extra.txt").string() +
                                    "\r\nItem1=nowhere.so\r\n"
                                    "[Second]\r\nItems=1\r\nItem0=" +
                                    (root / "extra.txt").string() + "\r\n");
    make(definition);
    // One message names the failed file and a second closes the whole run.
    ASSERT_EQ(messages.shown.size(), 2u);
    // For a bare name found nowhere, the message gives the path in the program folder.
    const std::string lost = (places.programDir / "nowhere.so").string();
    EXPECT_EQ(messages.shown[0].text,
              "Error copying file '" + lost + "' with message:\nNo such file or directory");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].flags, 0x40);
    EXPECT_EQ(messages.shown[1].text, "Error occurred while copying files.");
    EXPECT_EQ(messages.shown[1].flags, 0x2010);
    // What was copied before the failure stays in the target; nothing is rolled back.
    EXPECT_TRUE(fs::exists(target / "Program" / "extra.txt"));
    EXPECT_FALSE(progress.visible);

    // The recorder still holds the two messages of the first run, which would spoil the count
    // below.
    messages.shown.clear();
    // The database is copied before any section is read for items, so its loss ends the run with a
    // single message and nowhere.so is not reported again.
    fs::remove(source);
    make(definition);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Unable to copy file '" + source.string() +
                                          "' to selected directory:\nNo such file or directory");
    EXPECT_EQ(messages.shown[0].caption, "Error in Make CD");
    EXPECT_FALSE(progress.visible);
}

} // namespace cdtest
