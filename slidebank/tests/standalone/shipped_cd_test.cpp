#include "core/standalone/make_cd.h"

#include "cd_test_support.h"
#include "platform/folders.h"
#include "platform/ini/ini_file.h"

#include <QLibraryInfo>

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
    slidebank::CdPlaces places{program.parent_path(), platform::SystemDir(), {}};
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
    // The chart module goes along too; the program loads it only when a
    // chart is asked for, and its libraries are found inside the folder as
    // well.
    const std::string module = "slidebank_charts.so";
    const auto moduleLdd = testsupport::run(
        {"env", "-u", "LD_LIBRARY_PATH", "ldd", (target / "Program" / module).string()});
    ASSERT_EQ(moduleLdd.exitCode, 0) << moduleLdd.err;
    EXPECT_EQ(moduleLdd.out.find("not found"), std::string::npos) << moduleLdd.out;
    const std::string found = ldd.out + moduleLdd.out;
    const int items = shipped.ReadInteger("APP PATH", "Items", 0);
    ASSERT_GT(items, 1);
    bool moduleListed = false;
    for (int k = 1; k < items; ++k) {
        const std::string library = shipped.ReadString("APP PATH", "Item" + std::to_string(k), "");
        if (library == module) {
            moduleListed = true;
            continue;
        }
        const auto at = found.find(library + " => ");
        ASSERT_NE(at, std::string::npos) << library << "\n" << found;
        const auto start = at + library.size() + 4;
        const fs::path path = found.substr(start, found.find(" (", start) - start);
        EXPECT_EQ(fs::canonical(path), fs::canonical(target / "Program" / library)) << library;
    }
    EXPECT_TRUE(moduleListed);
}

// The folder holds every library the program loads outside the C library
// (Qt's and its platform plug-ins included): the copy starts in a clean
// environment whose only library path is that folder, and the loader takes
// nothing but the C library from elsewhere.
TEST(ShippedCd, TheCopyStartsWithOnlyTheFoldersLibraries) {
    TARVINE_REQUIRE_TOOL("ldd");
    const fs::path program = TARVINE_SLIDEBANK_PROGRAM;
    const fs::path definition = program.parent_path() / slidebank::kCdDefinitionFile;
    testsupport::TempDir dir;
    const fs::path database = dir / "Assay.qdb";
    testsupport::writeFile(database, "database");
    const fs::path target = dir / "cd";
    fs::create_directories(target);
    slidebank::CdPlaces places{program.parent_path(), platform::SystemDir(), {}};
    places.libraries =
        slidebank::CdLibraries(program, slidebank::MappedLibraries("/proc/self/maps"),
                               QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    RecordingProgress progress;
    RecordingMessages messages;
    slidebank::MakeStandaloneCD(definition.string(), target.string() + "/", database.string(), "",
                                places, progress, messages);
    ASSERT_EQ(messages.shown.size(), 1u);
    ASSERT_EQ(messages.shown[0].text, "All files copied successfully.");

    const fs::path folder = target / "Program";
    for (const char* library : {"libQt6Core.so.6", "libQt6Widgets.so.6", "libQt6Gui.so.6",
                                "platforms/libqoffscreen.so", "qt.conf"})
        EXPECT_TRUE(fs::exists(folder / library)) << library;
    EXPECT_FALSE(fs::exists(folder / "libc.so.6"));

    const fs::path home = dir / "home";
    fs::create_directories(home);
    const auto run = testsupport::run(
        {"env", "-i", "HOME=" + home.string(), "LD_LIBRARY_PATH=" + folder.string(),
         "QT_QPA_PLATFORM=offscreen", "LD_DEBUG=libs", "ASAN_OPTIONS=detect_leaks=0",
         (folder / "slidebank").string(), "--quit-when-shown"});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    const std::string marker = "calling init: ";
    int inits = 0;
    for (std::size_t at = run.err.find(marker); at != std::string::npos;
         at = run.err.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        const fs::path loaded = run.err.substr(start, run.err.find('\n', start) - start);
        ++inits;
        const bool inside = loaded.lexically_normal().string().starts_with(
            folder.lexically_normal().string() + "/");
        EXPECT_TRUE(inside || slidebank::IsCLibrary(loaded)) << loaded;
    }
    EXPECT_GT(inits, 5) << "the loader's trace names what it loaded";
}

} // namespace cdtest
