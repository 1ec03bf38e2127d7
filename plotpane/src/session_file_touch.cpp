/*
 * Both functions add ".ini" to the caller's path themselves, so callers pass it without the
 * extension, and file system errors come back as false.
 */
#include "session_file_touch.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/ini/ini_file.h"

namespace plotpane {

bool SessionFileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path + ".ini"), error);
}

bool TouchSessionFile(const std::string& path) {
    if (path.empty())
        return false;
    const std::filesystem::path file(path + ".ini");
    try {
        // A bare file name has no parent, so there is no folder to make.
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        const platform::MemIniFile ini(file);
        ini.UpdateFile();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace plotpane
