#include "core/standalone/make_cd.h"

#include "cd_test_support.h"
#include "platform/folders.h"
#include "platform/ini/ini_file.h"

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

namespace cdtest {

namespace fs = std::filesystem;

// The definition file the build writes beside the program makes a folder
// from which the program runs by itself: every project library it loads is
// found inside that folder, and the manual is where Help looks for it.
TEST(ShippedCd, TheCopiedProgramFindsItsLibrariesInsideTheFolder) {
    TARVINE_REQUIRE_TOOL("ldd");
    const fs::path program = TARVINE_SLIDEBANK_PROGRAM;
    const fs::path definition = program.parent_path() / slidebank::kCdDefinitionFile;
    ASSERT_TRUE(fs::exists(definition));
    testsupport::TempDir dir;
    const fs::path database = dir / "Assay_RAW.qdb";
    testsupport::writeFile(database, "database");
    const fs::path target = dir / "cd";
    fs::create_directories(target);

    RecordingProgress progress;
    RecordingMessages messages;
    slidebank::CdPlaces places{program.parent_path(), platform::SystemDir()};
    slidebank::MakeStandaloneCD(definition.string(), target.string() + "/", database.string(),
                                (dir / "Assay_COPY.qdb").string(), places, progress, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    ASSERT_EQ(messages.shown[0].text, "All files copied successfully.");

    const platform::MemIniFile shipped(definition);
    EXPECT_EQ(shipped.ReadString("File", "DataDirectory", ""), "Data");
    EXPECT_EQ(shipped.ReadString("File", "SystemDirectory", ""), "Program");
    EXPECT_EQ(shipped.ReadString("File", "HelpDirectory", ""), "Help");
    EXPECT_TRUE(fs::exists(target / "Data" / "Assay_COPY.qdb"));
    EXPECT_TRUE(fs::exists(target / "Help" / "Velto_Slidebank_Manual.pdf"));
    EXPECT_EQ(platform::MemIniFile(target / "autorun.inf").ReadString("autorun", "OPEN", ""),
              "Program\\slidebank ..\\Data\\Assay_COPY.qdb");

    const auto ldd = testsupport::run(
        {"env", "-u", "LD_LIBRARY_PATH", "ldd", (target / "Program" / "slidebank").string()});
    ASSERT_EQ(ldd.exitCode, 0) << ldd.err;
    EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << ldd.out;
    const int items = shipped.ReadInteger("APP PATH", "Items", 0);
    ASSERT_GT(items, 1);
    for (int k = 1; k < items; ++k) {
        const std::string library = shipped.ReadString("APP PATH", "Item" + std::to_string(k), "");
        const auto at = ldd.out.find(library + " => ");
        ASSERT_NE(at, std::string::npos) << library << "\n" << ldd.out;
        const auto start = at + library.size() + 4;
        const fs::path found = ldd.out.substr(start, ldd.out.find(" (", start) - start);
        EXPECT_EQ(fs::canonical(found), fs::canonical(target / "Program" / library)) << library;
    }
}

} // namespace cdtest
