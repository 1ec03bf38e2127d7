#include "core/gallery/print_file.h"

#include <string>
#include <system_error>

namespace slidebank {

namespace fs = std::filesystem;

namespace {

// A file, folder or link of that name is there (a folder that cannot be
// read gives up the search: the printout then fails to be written).
bool Taken(const fs::path& path) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    return !ec && type != fs::file_type::not_found;
}

} // namespace

fs::path UnusedFileName(const fs::path& wanted) {
    fs::path candidate = wanted;
    for (int number = 2; Taken(candidate); ++number)
        candidate = wanted.parent_path() / (wanted.stem().string() + " (" + std::to_string(number) +
                                            ")" + wanted.extension().string());
    return candidate;
}

} // namespace slidebank
