#include "core/standalone/make_cd.h"

#include "assay_sample.h"
#include "cd_test_support.h"
#include "core/integrity/crypt_utility.h"
#include "core/standalone/cd_definition.h"
#include "platform/folders.h"
#include "platform/ini/ini_file.h"

#include <memory>
#include <set>
#include <sstream>

#include <testsupport/testsupport.h>
#include <testsupport/virtual_display.h>

#include <gtest/gtest.h>

namespace cdtest {

namespace fs = std::filesystem;

// The stand-alone CD of the built program, made once for these tests as the
// menu command makes it: from the definition file and the plug-in list the
// build writes beside the program, with a signed sample database.
class ShippedCd : public ::testing::Test {
protected:
    struct Folder {
        testsupport::TempDir dir;
        fs::path program = TARVINE_SLIDEBANK_PROGRAM;
        fs::path definition = program.parent_path() / slidebank::kCdDefinitionFile;
        fs::path target = dir / "cd";
        fs::path folder = target / "Program";
        RecordingMessages messages;
    };

    static void SetUpTestSuite() {
        cd_ = std::make_unique<Folder>();
        slidebank::sample::SampleOptions options;
        options.slidesPerDose = 1;
        options.minCells = options.maxCells = 5;
        const fs::path database = cd_->dir / "Assay_RAW.qdb";
        slidebank::sample::GenerateAssayDatabase(database.string(), options, nullptr);
        slidebank::TCryptUtility crypt(slidebank::TCryptUtility::kContainerName,
                                       slidebank::TCryptUtility::kProviderName,
                                       slidebank::TCryptUtility::kProviderType, 0);
        crypt.SignFile(database.string());
        fs::create_directories(cd_->target);
        const fs::path programDir = cd_->program.parent_path();
        slidebank::CdPlaces places{programDir, platform::SystemDir(), {}};
        places.libraries = slidebank::ReadCdPluginList(programDir / slidebank::kCdPluginListFile);
        RecordingProgress progress;
        slidebank::MakeStandaloneCD(cd_->definition.string(), cd_->target.string() + "/",
                                    database.string(), (cd_->dir / "Assay_COPY.qdb").string(),
                                    places, progress, cd_->messages);
    }
    static void TearDownTestSuite() { cd_.reset(); }

    void SetUp() override {
        ASSERT_EQ(cd_->messages.shown.size(), 1u);
        ASSERT_EQ(cd_->messages.shown[0].text, "All files copied successfully.");
    }

    // The libraries a run of the copied program loaded from outside the
    // folder, the C library's aside, as the loader traced them
    // (LD_DEBUG=libs); fails when the trace names too few to be one.
    static std::set<std::string> LoadedFromOutside(const std::string& trace) {
        const std::string marker = "calling init: ";
        std::set<std::string> outside;
        int inits = 0;
        for (std::size_t at = trace.find(marker); at != std::string::npos;
             at = trace.find(marker, at + 1)) {
            const std::size_t start = at + marker.size();
            const fs::path loaded = trace.substr(start, trace.find('\n', start) - start);
            ++inits;
            const bool inside = loaded.lexically_normal().string().starts_with(
                cd_->folder.lexically_normal().string() + "/");
            if (!inside && !slidebank::IsCLibrary(loaded))
                outside.insert(loaded.string());
        }
        EXPECT_GT(inits, 20) << "the loader's trace names what it loaded";
        return outside;
    }

    static std::string Listed(const std::set<std::string>& libraries) {
        std::string list;
        for (const auto& library : libraries)
            list += "\n  " + library;
        return list;
    }

    static std::unique_ptr<Folder> cd_;
};

std::unique_ptr<ShippedCd::Folder> ShippedCd::cd_;

// The definition file the build writes beside the program makes a folder
// from which the program runs by itself: every project library it loads is
// found inside that folder, and the manual is where Help looks for it.
TEST_F(ShippedCd, TheCopiedProgramFindsItsLibrariesInsideTheFolder) {
    TARVINE_REQUIRE_TOOL("ldd");
    const fs::path target = cd_->target;
    const platform::MemIniFile shipped(cd_->definition);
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

// Every program, module, library and plug-in in the folder finds each
// library it asks for in the folder under the name it asks for (the C
// library aside), whether or not a run has loaded it yet: the chart
// module's Qt Charts, the printer plug-in's print system, the Access
// reader's. The binutils' reader lists what each file asks for.
TEST_F(ShippedCd, EveryLibraryAskedForIsInTheFolderUnderItsName) {
    TARVINE_REQUIRE_TOOL("readelf");
    std::vector<std::string> command{"readelf", "--dynamic", "--wide"};
    for (const auto& entry : fs::recursive_directory_iterator(cd_->folder))
        if (entry.is_regular_file() && entry.path().filename() != slidebank::kPluginConfigFile)
            command.push_back(entry.path().string());
    const auto readelf = testsupport::run(command);
    ASSERT_EQ(readelf.exitCode, 0) << readelf.err;
    std::set<std::string> missing;
    std::istringstream lines(readelf.out);
    std::string file;
    int files = 0;
    int asked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("File: ")) {
            file = fs::path(line.substr(6)).filename().string();
            ++files;
            continue;
        }
        const auto open = line.find("(NEEDED)");
        if (open == std::string::npos)
            continue;
        const auto from = line.find('[', open) + 1;
        const std::string name = line.substr(from, line.find(']', from) - from);
        ++asked;
        if (!slidebank::IsCLibrary(name) && !fs::exists(cd_->folder / name))
            missing.insert(name + " (for " + file + ")");
    }
    EXPECT_GT(files, 50);
    EXPECT_GT(asked, 200);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing:" << Listed(missing);
    for (const char* library : {"libQt6Charts.so.6", "libmdb.so.3", "libXcursor.so.1",
                                "printsupport/libcupsprintersupport.so"})
        EXPECT_TRUE(fs::exists(cd_->folder / library)) << library;
}

// The folder holds every library the program loads outside the C library
// (Qt's and its platform plug-ins included): the copy starts in a clean
// environment whose only library path is that folder, and the loader takes
// nothing but the C library from elsewhere.
TEST_F(ShippedCd, TheCopyStartsWithOnlyTheFoldersLibraries) {
    const fs::path folder = cd_->folder;
    for (const char* library : {"libQt6Core.so.6", "libQt6Widgets.so.6", "libQt6Gui.so.6",
                                "platforms/libqoffscreen.so", "qt.conf"})
        EXPECT_TRUE(fs::exists(folder / library)) << library;
    EXPECT_FALSE(fs::exists(folder / "libc.so.6"));

    const fs::path home = cd_->dir / "home-offscreen";
    fs::create_directories(home);
    const auto run = testsupport::run(
        {"env", "-i", "HOME=" + home.string(), "LD_LIBRARY_PATH=" + folder.string(),
         "QT_QPA_PLATFORM=offscreen", "LD_DEBUG=libs", "ASAN_OPTIONS=detect_leaks=0",
         (folder / "slidebank").string(), "--quit-when-shown"});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    const std::set<std::string> outside = LoadedFromOutside(run.err);
    EXPECT_TRUE(outside.empty()) << outside.size() << " from outside:" << Listed(outside);
}

// The chart module, which the program loads when a chart is first asked
// for, takes Qt Charts and the OpenGL libraries from the folder as well,
// with no library path set: loaded ahead of the program here, with every
// symbol bound at once.
TEST_F(ShippedCd, TheChartModuleLoadsFromTheFolder) {
    const fs::path home = cd_->dir / "home-charts";
    fs::create_directories(home);
    const auto run = testsupport::run(
        {"env", "-i", "HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen",
         "LD_PRELOAD=" + (cd_->folder / "slidebank_charts.so").string(), "LD_BIND_NOW=1",
         "LD_DEBUG=libs", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
         (cd_->folder / "slidebank").string(), "--quit-when-shown"});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    EXPECT_NE(run.err.find("calling init: " + (cd_->folder / "libQt6Charts.so.6").string()),
              std::string::npos);
    const std::set<std::string> outside = LoadedFromOutside(run.err);
    EXPECT_TRUE(outside.empty()) << outside.size() << " from outside:" << Listed(outside);
}

// Started from the folder on a real display, as a user starts it from the
// disc (no library path, no Qt settings, the desktop platform), the program
// opens the copied database and takes every library it loads from the
// folder, the system's C library aside.
TEST_F(ShippedCd, TheCopyRunsFromItselfOnADesktop) {
    TARVINE_REQUIRE_TOOL("Xvfb");
    testsupport::VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.error();
    const fs::path home = cd_->dir / "home-desktop";
    const fs::path trace = cd_->dir / "trace";
    fs::create_directories(home);
    fs::create_directories(trace);
    const fs::path program = cd_->folder / "slidebank";
    const fs::path database = cd_->target / "Data" / "Assay_COPY.qdb";
    // Besides the display only what the check needs: a home of the test's
    // own, the loader's trace into files, and the sanitizers' leak report
    // left out.
    const auto run = testsupport::run(
        {"env", "-i", "DISPLAY=" + display.name(), "HOME=" + home.string(), "LD_DEBUG=libs",
         "LD_DEBUG_OUTPUT=" + (trace / "ld").string(), "ASAN_OPTIONS=detect_leaks=0",
         program.string(), "--quit-when-shown", database.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    EXPECT_NE(run.out.find("Database Open: " + database.string()), std::string::npos)
        << run.out << run.err.substr(0, 4000);

    // The loader writes one trace per process; the program's names it.
    std::string programTrace;
    for (const auto& entry : fs::directory_iterator(trace)) {
        const std::string text = testsupport::readFile(entry.path());
        if (text.find("initialize program: " + program.string()) != std::string::npos)
            programTrace = text;
    }
    ASSERT_FALSE(programTrace.empty()) << "the loader traced no run of the program";
    const std::set<std::string> outside = LoadedFromOutside(programTrace);
    EXPECT_TRUE(outside.empty()) << outside.size() << " from outside:" << Listed(outside);
}

} // namespace cdtest
