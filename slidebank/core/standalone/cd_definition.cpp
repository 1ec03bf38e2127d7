/*
 * Gathers the files a CD needs and writes them to ini files. CollectCdContents sorts the program,
 * its modules and their libraries by the folder they lie in, and lists plug-ins separately by
 * relative path. WriteCdDefinition stores the sorted lists, while WriteCdPluginList and
 * ReadCdPluginList form a pair that must agree on the section name, the Items count and the ItemN
 * keys.
 */
#include "core/standalone/cd_definition.h"

#include "platform/ini/ini_file.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace slidebank {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPluginSection = "Plugins";

// Resolves links in the folder but not the file's own link, so a link in the program folder that
// points elsewhere still counts as lying in the program folder. If resolving fails, the folder is
// used as given.
fs::path RealFolder(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    return ec ? path.parent_path() : folder;
}

// Resolves the whole path, so that a system folder given through a link still equals the resolved
// folders it is compared with.
fs::path RealPath(const fs::path& path) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : real;
}

bool IsPluginFile(const fs::path& file) {
    std::error_code ec;
    return file.extension() == ".so" && fs::is_regular_file(file, ec);
}

// The plug-in files an entry names, sorted within a kind.
std::vector<std::string> PluginFiles(const fs::path& pluginDir, const std::string& entry) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path named = pluginDir / entry;
    if (fs::is_directory(named, ec)) {
        // With an error code, a folder that cannot be opened gives an empty range instead of an
        // exception.
        for (const auto& file : fs::directory_iterator(named, ec))
            if (IsPluginFile(file.path()))
                files.push_back(entry + "/" + file.path().filename().string());
        // Directory order is unspecified; sorting gives the same list for the same files on each
        // run.
        std::sort(files.begin(), files.end());
    } else if (IsPluginFile(named)) {
        files.push_back(entry);
    }
    return files;
}

void WriteItems(platform::MemIniFile& ini, const std::string& section,
                const std::vector<std::string>& items) {
    // Numbering starts at 0, so two items give Items=2 with Item0 and Item1; an empty list still
    // writes Items=0.
    ini.WriteInteger(section, "Items", static_cast<std::int32_t>(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k)
        ini.WriteString(section, "Item" + std::to_string(k), items[k]);
}

} // namespace

CdContents CollectCdContents(const CdSources& sources, const DependencyLister& dependencies) {
    CdContents contents;
    const fs::path programDir = RealFolder(sources.program);
    const fs::path systemDir = RealPath(sources.systemDir);
    std::set<std::string> names;
    auto add = [&](const std::string& name, const fs::path& path) {
        // Duplicates are judged by name alone: when two folders offer the same library name, the
        // first path added decides where it is listed. C library files leave before the insert.
        if (IsCLibrary(name) || IsCLibrary(path) || !names.insert(name).second)
            return;
        const fs::path folder = RealFolder(path);
        // The program folder is tested first, so it wins when both folders are the same. Files
        // from elsewhere keep their folder, because a bare name would not tell where to find them.
        if (folder == programDir)
            contents.programFiles.push_back(name);
        else if (folder == systemDir)
            contents.systemFiles.push_back(name);
        else
            contents.otherFiles.push_back(path.parent_path() / name);
    };
    auto addWithDependencies = [&](const fs::path& binary) {
        // Takes the lister's answer as it is and does not ask again for the libraries it returned.
        for (const LoadedLibrary& library : dependencies(binary))
            add(library.name, library.path);
    };

    // Must stay the first add: the program lies in programDir by definition, so its name heads
    // programFiles, and WriteCdDefinition takes that first entry as the one to start.
    add(sources.program.filename().string(), sources.program);
    addWithDependencies(sources.program);
    for (const fs::path& module : sources.modules) {
        add(module.filename().string(), module);
        addWithDependencies(module);
    }
    for (const fs::path& library : sources.loadedByName) {
        add(library.filename().string(), library);
        addWithDependencies(library);
    }
    for (const std::string& entry : sources.plugins) {
        for (const std::string& plugin : PluginFiles(sources.pluginDir, entry)) {
            // An entry for a folder and another for a file inside it can name the same plug-in, as
            // "styles" and "styles/a.so" do; it is listed once, in the place where it first
            // appeared.
            if (std::find(contents.plugins.begin(), contents.plugins.end(), plugin) !=
                contents.plugins.end())
                continue;
            contents.plugins.push_back(plugin);
            // The plug-in itself does not go through add, so its relative path is kept; its
            // libraries do, and join the sorted lists.
            addWithDependencies(sources.pluginDir / plugin);
        }
    }
    return contents;
}

void WriteCdDefinition(const fs::path& definitionFile, const CdContents& contents,
                       const std::string& manual) {
    std::error_code ec;
    // Starts from no file, so that sections and items of an earlier definition cannot survive. The
    // error code lets a missing file pass.
    fs::remove(definitionFile, ec);
    platform::MemIniFile ini(definitionFile);
    ini.WriteString("File", "DataDirectory", "Data");
    ini.WriteString("File", "SystemDirectory", "Program");
    ini.WriteString("File", "HelpDirectory", "Help");
    // Requires at least one program file, since front() on an empty vector is undefined.
    ini.WriteString("autorun", "OPEN", "Program\\" + contents.programFiles.front());
    WriteItems(ini, "APP PATH", contents.programFiles);
    WriteItems(ini, "System32", contents.systemFiles);
    // Unlike the other lists, this section is left out altogether when it would be empty.
    if (!contents.otherFiles.empty()) {
        std::vector<std::string> paths;
        for (const fs::path& file : contents.otherFiles)
            paths.push_back(file.string());
        WriteItems(ini, "Libraries", paths);
    }
    WriteItems(ini, "Help", {manual});
    ini.UpdateFile();
}

void WriteCdPluginList(const fs::path& file, const fs::path& pluginDir,
                       const std::vector<std::string>& plugins) {
    std::error_code ec;
    // Removed first for the same reason as the definition: a shorter list would leave higher ItemN
    // keys behind.
    fs::remove(file, ec);
    platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
    ini.WriteString(kPluginSection, "Folder", pluginDir.string());
    WriteItems(ini, kPluginSection, plugins);
    ini.UpdateFile();
}

std::vector<CdLibrary> ReadCdPluginList(const fs::path& file) {
    std::vector<CdLibrary> plugins;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return plugins;
    const platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
    const fs::path folder = ini.ReadString(kPluginSection, "Folder", "");
    // Without a count the default 0 reads nothing, even if ItemN keys are present.
    const int items = ini.ReadInteger(kPluginSection, "Items", 0);
    for (int k = 0; k < items; ++k) {
        const fs::path plugin = ini.ReadString(kPluginSection, "Item" + std::to_string(k), "");
        // A missing or empty item is skipped and the later ones are still read. Each result pairs
        // the full path with the relative one: folder "/p" and item "styles/a.so" give
        // "/p/styles/a.so" and "styles/a.so". An absolute item would replace the folder, as the /
        // operator of paths does.
        if (!plugin.empty())
            plugins.push_back({folder / plugin, plugin});
    }
    return plugins;
}

} // namespace slidebank
