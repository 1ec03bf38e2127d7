// Cell images kept as files: the record names a file in the folder
// "AutoImages" beside the database.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace slidebank {

// The file for an image name, or nothing when the name is not a plain file
// name (empty, ".", "..", or holding a folder separator): a name read from
// the database never leads outside that folder.
std::optional<std::filesystem::path> autoImagePath(const std::string& databaseFolder,
                                                   const std::string& imageName);

} // namespace slidebank
