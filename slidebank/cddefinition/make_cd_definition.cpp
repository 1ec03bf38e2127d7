// Writes the stand-alone CD's definition file and plug-in list beside the
// program, from the libraries the program, its modules and its Qt plug-ins
// load as the system's loader finds them:
// make_cd_definition PROGRAM MANUAL [--module FILE]... [--loaded-by-name FILE]...
//                    [--plugins KIND[/FILE]]...
#include <QLibraryInfo>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/standalone/cd_definition.h"
#include "core/standalone/make_cd.h"
#include "platform/folders.h"

namespace {

constexpr const char* kUsage =
    "usage: %s PROGRAM MANUAL [--module FILE]... [--loaded-by-name FILE]... "
    "[--plugins KIND[/FILE]]...\n"
    "Writes the stand-alone CD's definition file and plug-in list beside PROGRAM.\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(kUsage, argv[0]);
        return 0;
    }
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, kUsage, argv[0]);
        return 2;
    }
    slidebank::CdSources sources;
    sources.program = argv[1];
    const std::string manual = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--module") {
            sources.modules.emplace_back(argv[i + 1]);
        } else if (option == "--loaded-by-name") {
            sources.loadedByName.emplace_back(argv[i + 1]);
        } else if (option == "--plugins") {
            sources.plugins.emplace_back(argv[i + 1]);
        } else {
            std::fprintf(stderr, kUsage, argv[0]);
            return 2;
        }
    }
    sources.pluginDir = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
    sources.systemDir = platform::SystemDir();
    // Every file listed here is a dynamic program or library: one whose
    // libraries cannot be listed would leave the folder without them.
    const auto libraries = [](const std::filesystem::path& binary) {
        auto found = slidebank::LddLibraries(binary);
        if (found.empty())
            throw std::runtime_error("ldd cannot list the libraries of " + binary.string());
        return found;
    };
    try {
        const slidebank::CdContents contents = slidebank::CollectCdContents(sources, libraries);
        const std::filesystem::path folder = sources.program.parent_path();
        slidebank::WriteCdDefinition(folder / slidebank::kCdDefinitionFile, contents, manual);
        slidebank::WriteCdPluginList(folder / slidebank::kCdPluginListFile, sources.pluginDir,
                                     contents.plugins);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_cd_definition: %s\n", e.what());
        return 1;
    }
    return 0;
}
