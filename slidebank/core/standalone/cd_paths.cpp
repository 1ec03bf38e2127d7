/*
 * Resolves a listed item of the CD definition to one path on this disk: the section picks the
 * first candidate, the system folder is the second, and the program folder is the answer when
 * neither candidate is a regular file.
 */
#include "core/standalone/cd_paths.h"

#include <algorithm>
#include <array>

namespace slidebank {

namespace fs = std::filesystem;

fs::path CdDiskPath(const std::string& text) {
    std::string disk = text;
    std::replace(disk.begin(), disk.end(), '\\', '/');
    return fs::path(disk);
}

fs::path FindCdItem(const std::string& section, const std::string& item,
                    const std::string& helpDirectory, const CdPlaces& places) {
    const fs::path name = CdDiskPath(item);
    const fs::path inProgram = places.programDir / name;
    const fs::path inSystem = places.systemDir / name;
    fs::path first;
    if (section == "APP PATH")
        first = inProgram;
    else if (section == "System32")
        first = inSystem;
    else if (section == "Help")
        first = (places.programDir / ".." / CdDiskPath(helpDirectory) / name).lexically_normal();
    else
        first = name;
    const std::array<fs::path, 2> tried{first, inSystem};
    for (const auto& candidate : tried) {
        std::error_code ec;
        // The error code makes a folder that cannot be read count as "not there" instead of
        // throwing.
        if (!item.empty() && fs::is_regular_file(candidate, ec))
            return candidate;
    }
    return inProgram;
}

} // namespace slidebank
