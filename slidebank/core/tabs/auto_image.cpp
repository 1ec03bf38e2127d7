/*
 * Turns the image name of a record into a path below the database's folder without touching the
 * disk, so the path returned may name no existing file.
 */
#include "core/tabs/auto_image.h"

namespace slidebank {

std::optional<std::filesystem::path> autoImagePath(const std::string& databaseFolder,
                                                   const std::string& imageName) {
    if (imageName.empty() || imageName == "." || imageName == ".." ||
        imageName.find_first_of("/\\") != std::string::npos ||
        imageName.find('\0') != std::string::npos)
        return std::nullopt;
    return std::filesystem::path(databaseFolder) / "AutoImages" / imageName;
}

} // namespace slidebank
