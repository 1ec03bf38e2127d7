// File names as the save dialogs' callers shape them.
#pragma once

#include <string>

namespace slidebank {

// The path with the extension of its file name (from the last "." of the
// name on) replaced by `extension` ("" removes it); a name without one gets
// it appended. Folders are never touched, even when they hold a ".".
std::string ChangeFileExt(const std::string& path, const std::string& extension);

// The file name without its folder.
std::string FileNameOf(const std::string& path);

} // namespace slidebank
