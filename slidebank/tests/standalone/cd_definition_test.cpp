/*
 * Checks how the contents of a stand-alone CD are collected from a program's dependencies, and how
 * they are written to the definition file and the plug-in list. The fixture lays out small files
 * in four folders and answers dependency questions from a map, so no real loader is involved.
 * Collecting sorts what it finds by folder into program files, system files, other files and
 * plug-ins. The second test writes that result out and reads it back through the ini reader and
 * the plug-in list reader.
 */
#include "core/standalone/cd_definition.h"

#include "core/standalone/make_cd.h"
#include "platform/ini/ini_file.h"

#include <map>

#include <testsupport/testsupport.h>

#include <gtest/gtest.h>

namespace cdtest {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

// A program folder, a system folder, a folder elsewhere and a plug-in
// folder, with the dependencies a loader would report for each binary.
class CdDefinition : public ::testing::Test {
protected:
    // The files hold nothing but their own names, since the dependencies come from the map and not
    // from the binaries. libjpeg.so.62 is named as a dependency without being created, and README
    // lies among the image plug-ins to show that a plug-in kind takes in only its libraries.
    void SetUp() override {
        for (const fs::path& file :
             {programDir / "slidebank", programDir / "libown.so", programDir / "charts.so",
              systemDir / "libQt6Core.so.6", systemDir / "libxcb.so.1", systemDir / "libc.so.6",
              systemDir / "libcursor.so.1", otherDir / "libfar.so.2",
              pluginDir / "platforms" / "libqxcb.so", pluginDir / "platforms" / "libqvnc.so",
              pluginDir / "imageformats" / "libqjpeg.so", pluginDir / "imageformats" / "libqgif.so",
              pluginDir / "imageformats" / "README"}) {
            fs::create_directories(file.parent_path());
            testsupport::writeFile(file, file.filename().string());
        }
        const auto system = [this](const std::string& name) {
            return slidebank::LoadedLibrary{name, systemDir / name};
        };
        // The loader lies outside all the fixture's folders, yet it must not turn up among the
        // other files: it is left out along with libc.so.6.
        const slidebank::LoadedLibrary loader{"ld-linux-x86-64.so.2",
                                              "/lib64/ld-linux-x86-64.so.2"};
        deps[programDir / "slidebank"] = {{"libown.so", programDir / "libown.so"},
                                          system("libQt6Core.so.6"),
                                          system("libc.so.6"),
                                          loader};
        deps[programDir / "charts.so"] = {{"libown.so", programDir / "libown.so"},
                                          {"libfar.so.2", otherDir / "libfar.so.2"},
                                          system("libc.so.6")};
        deps[systemDir / "libcursor.so.1"] = {system("libxcb.so.1"), system("libc.so.6")};
        deps[pluginDir / "platforms" / "libqxcb.so"] = {system("libQt6Core.so.6"),
                                                        system("libxcb.so.1")};
        deps[pluginDir / "imageformats" / "libqjpeg.so"] = {system("libjpeg.so.62")};
        deps[pluginDir / "imageformats" / "libqgif.so"] = {system("libQt6Core.so.6")};

        sources.program = programDir / "slidebank";
        sources.modules = {programDir / "charts.so"};
        sources.loadedByName = {systemDir / "libcursor.so.1"};
        sources.pluginDir = pluginDir;
        // One plug-in named twice, one whole kind and one that does not exist. libqvnc.so lies
        // beside libqxcb.so but is not named, so it must stay out.
        sources.plugins = {"platforms/libqxcb.so", "imageformats", "platforms/libqxcb.so",
                           "platforms/libmissing.so"};
        sources.systemDir = systemDir;
    }

    // A binary without an entry in the map gets an empty dependency list, because operator[]
    // creates one. Every question is recorded before it is answered.
    slidebank::CdContents collect() {
        return slidebank::CollectCdContents(sources, [this](const fs::path& binary) {
            asked.push_back(binary);
            return deps[binary];
        });
    }

    // Must stay ahead of the paths below: members are initialised in the order of declaration, and
    // these are built from it.
    testsupport::TempDir dir;
    fs::path programDir = dir / "build" / "bin";
    fs::path systemDir = dir / "usr" / "lib";
    fs::path otherDir = dir / "opt" / "lib";
    fs::path pluginDir = dir / "qt6" / "plugins";
    std::map<fs::path, std::vector<slidebank::LoadedLibrary>> deps;
    // The binaries asked about, in order. A full collection gives six: the program, the chart
    // module, libcursor.so.1 and the three plug-ins taken. Dependencies such as libown.so are not
    // asked about themselves.
    std::vector<fs::path> asked;
    slidebank::CdSources sources;
};

// Each library once, by the folder it was found in and the name it was
// asked for; the program first; the C library left out; the plug-ins of a
// kind all, a named plug-in alone, each once, a missing one skipped.
TEST_F(CdDefinition, EveryLibraryOnceWhereItWasFound) {
    const slidebank::CdContents contents = collect();
    // Both the program and charts.so ask for libown.so; it is listed once, at the place of the
    // first request.
    EXPECT_EQ(contents.programFiles, (Names{"slidebank", "libown.so", "charts.so"}));
    // libxcb.so.1 comes in through libcursor.so.1, ahead of the plug-ins, so the later request
    // from libqxcb.so adds nothing. Only libqjpeg.so asks for libjpeg.so.62, which puts it last.
    EXPECT_EQ(contents.systemFiles,
              (Names{"libQt6Core.so.6", "libcursor.so.1", "libxcb.so.1", "libjpeg.so.62"}));
    EXPECT_EQ(contents.otherFiles, (std::vector<fs::path>{otherDir / "libfar.so.2"}));
    EXPECT_EQ(contents.plugins, (Names{"platforms/libqxcb.so", "imageformats/libqgif.so",
                                       "imageformats/libqjpeg.so"}));
    // Each binary's dependencies are asked for once.
    EXPECT_EQ(asked.size(), 6u);
}

// The definition file lists them as the CD command reads it, and the
// plug-in list gives back each plug-in with its place in its kind's folder.
TEST_F(CdDefinition, TheFilesWrittenReadBack) {
    const slidebank::CdContents contents = collect();
    const fs::path definition = programDir / slidebank::kCdDefinitionFile;
    // An older file is put in place first; the section list below shows that its Old section does
    // not survive the writing.
    testsupport::writeFile(definition, "[Old]\nItems=1\nItem0=gone\n");
    slidebank::WriteCdDefinition(definition, contents, "manual.pdf");
    const platform::MemIniFile ini(definition);
    EXPECT_EQ(ini.ReadSections(),
              (Names{"File", "autorun", "APP PATH", "System32", "Libraries", "Help"}));
    EXPECT_EQ(ini.ReadString("autorun", "OPEN", ""), "Program\\slidebank");
    EXPECT_EQ(ini.ReadString("File", "SystemDirectory", ""), "Program");
    // Items holds the count and the keys start at Item0, so the fourth and last system file is
    // Item3.
    EXPECT_EQ(ini.ReadInteger("System32", "Items", 0), 4);
    EXPECT_EQ(ini.ReadString("System32", "Item3", ""), "libjpeg.so.62");
    // A library from elsewhere is listed with its full path, whereas System32 holds bare names.
    EXPECT_EQ(ini.ReadString("Libraries", "Item0", ""), (otherDir / "libfar.so.2").string());
    EXPECT_EQ(ini.ReadString("Help", "Item0", ""), "manual.pdf");

    const fs::path list = programDir / slidebank::kCdPluginListFile;
    slidebank::WriteCdPluginList(list, pluginDir, contents.plugins);
    const std::vector<slidebank::CdLibrary> plugins = slidebank::ReadCdPluginList(list);
    ASSERT_EQ(plugins.size(), 3u);
    // The source is the full path under the plug-in folder, the destination the part below that
    // folder. Index 1 is libqgif.so, as the order of the contents is kept.
    EXPECT_EQ(plugins[1].source, pluginDir / "imageformats" / "libqgif.so");
    EXPECT_EQ(plugins[1].destination, fs::path("imageformats/libqgif.so"));
    EXPECT_TRUE(slidebank::ReadCdPluginList(dir / "none.ini").empty());
}

} // namespace cdtest
