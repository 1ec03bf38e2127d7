/*
 * Cuts and joins path strings for file names, taking "/" as the only folder separator.
 */
#include "core/export/file_extension.h"

namespace slidebank {

namespace {

std::size_t NameStart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    const std::size_t start = NameStart(path);
    const auto dot = path.find_last_of('.');
    // A dot before the name belongs to a folder: "a.b/c" has its dot at 1 and its name at 4, so
    // the whole path is kept.
    const std::size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return path.substr(0, end) + extension;
}

std::string FileNameOf(const std::string& path) {
    return path.substr(NameStart(path));
}

} // namespace slidebank
