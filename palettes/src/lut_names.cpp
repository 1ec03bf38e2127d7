/*
 * Translates between LUT names and file paths and lists the names a folder offers. The functions
 * keep no state and take the folder text as an argument. Only listLutNames touches the disk; it
 * applies isUsableName to what it finds.
 */
#include "lut_names.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "builtin_luts.h"

namespace palettes {

namespace {

constexpr std::string_view kExtension = ".lut";

std::string_view fileNamePart(std::string_view text) {
    const auto slash = text.find_last_of('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

} // namespace

// The folder part goes first, so a dot in a folder name is not taken for an extension. Only the
// last extension is dropped: "/a/My.v2.lut" gives "My.v2", and ".lut" gives an empty name.
std::string nameFromPath(std::string_view text) {
    const std::string_view file = fileNamePart(text);
    const auto dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

bool isUsableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string lutFilePath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += name;
    path += kExtension;
    return path;
}

std::vector<std::string> listLutNames(std::string_view folder) {
    std::vector<std::string> names(kBuiltinNames.begin(), kBuiltinNames.end());
    if (folder.empty())
        return names;
    // The folder text with "*.lut" behind it is a search pattern: its folder
    // part is searched for files that start with the rest.
    const auto slash = folder.find_last_of('/');
    // "/luts/" splits into directory "/luts/" and an empty prefix that matches every file;
    // "/luts/my" searches the same directory for files starting with "my".
    const std::string directory =
        slash == std::string_view::npos ? "." : std::string(folder.substr(0, slash + 1));
    const std::string_view prefix =
        slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    std::vector<std::string> found;
    std::error_code ec;
    // A directory that cannot be opened sets ec, and the loop body never runs.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The length test stops prefix and extension from overlapping: with prefix "a.l", the file
        // "a.lut" passes both text tests but is shorter than 3 + 4.
        if (file.size() < prefix.size() + kExtension.size() || !file.starts_with(prefix) ||
            !file.ends_with(kExtension) || it->is_directory(ec))
            continue;
        std::string name = file.substr(0, file.size() - kExtension.size());
        // A file called ".lut" would give an empty name and "...lut" would give "..".
        if (isUsableName(name))
            found.push_back(std::move(name));
    }
    // Sorted by character code, capitals before small letters; the built-ins stay in front in
    // their own order.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return names;
}

} // namespace palettes
