// What the stand-alone folder carries beside the database, as the build
// writes it down from what the program really loads: the definition file
// ("dbcd.ini") lists the program's own files, every library the program,
// its modules and its Qt plug-ins load (under the names the loader asks
// for) and the manual; the plug-in list names the Qt plug-ins, which go
// into folders of their kind ("platforms/libqxcb.so") where the definition
// file puts all of its files into one folder.
#pragma once

#include "core/standalone/runtime_libraries.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace slidebank {

inline constexpr const char* kCdPluginListFile = "dbcd_plugins.ini";
// The file beside the copied program that makes it look for its plug-ins
// beside itself, and its text.
inline constexpr const char* kPluginConfigFile = "qt.conf";
inline constexpr const char* kPluginConfig = "[Paths]\nPlugins = .\n";

// A file to copy into the folder of the program's files, and where it goes
// there.
struct CdLibrary {
    std::filesystem::path source;
    std::filesystem::path destination;
};

// Where the folder's files come from.
struct CdSources {
    std::filesystem::path program;
    // Libraries beside the program that it loads by itself.
    std::vector<std::filesystem::path> modules;
    // Libraries loaded by name at run time, which no dependency names.
    std::vector<std::filesystem::path> loadedByName;
    std::filesystem::path pluginDir;
    // "kind/file", or "kind" for every plug-in of that kind.
    std::vector<std::string> plugins;
    std::filesystem::path systemDir;
};

// The folder's files, each once, the C library's left out.
struct CdContents {
    // In the program's folder: the program first, then its own libraries.
    std::vector<std::string> programFiles;
    // In the system folder, by the names the loader asks for.
    std::vector<std::string> systemFiles;
    // Elsewhere: the folder and the name the loader asks for.
    std::vector<std::filesystem::path> otherFiles;
    // "kind/file" under the plug-in folder.
    std::vector<std::string> plugins;
};

// Every library a program or library loads, with the name it is asked for.
using DependencyLister = std::function<std::vector<LoadedLibrary>(const std::filesystem::path&)>;

CdContents CollectCdContents(const CdSources& sources, const DependencyLister& dependencies);

// Writes the definition file (the database into "Data", the listed files
// into "Program", the manual into "Help", autorun starting the program) and
// the plug-in list beside it.
void WriteCdDefinition(const std::filesystem::path& definitionFile, const CdContents& contents,
                       const std::string& manual);
void WriteCdPluginList(const std::filesystem::path& file, const std::filesystem::path& pluginDir,
                       const std::vector<std::string>& plugins);

// The plug-ins of a plug-in list, to copy after the listed files (a missing
// list gives none).
std::vector<CdLibrary> ReadCdPluginList(const std::filesystem::path& file);

} // namespace slidebank
