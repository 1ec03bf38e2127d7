/*
 * Loads and stores the session settings through an ini file whose path is derived from a base path
 * without extension. Neither reading nor writing lets a standard exception out: reading falls back
 * to what it has, writing returns false.
 */
#include "core/session/session_settings.h"

#include <exception>
#include <system_error>

#include "platform/ini/ini_file.h"

namespace slidebank {

namespace {

constexpr const char* kFiles = "Files";
constexpr const char* kSaveDirectory = "Save Directory";
constexpr const char* kMostRecent = "Most Recent";

std::filesystem::path iniPath(const std::filesystem::path& base) {
    std::filesystem::path file = base;
    // Appends to the file name itself, giving "LastSession.ini"; the / operator would name a file
    // inside a LastSession folder.
    file += ".ini";
    return file;
}

} // namespace

std::filesystem::path settingsBasePath(const std::filesystem::path& userAppDataDir) {
    return userAppDataDir / "Tarvine Dodizov" / "Slidebank" / "LastSession";
}

SessionSettings readSessionSettings(const std::filesystem::path& base) {
    SessionSettings settings;
    const auto file = iniPath(base);
    std::error_code ec;
    // With an error code exists does not throw, and a failed check counts as a missing file.
    if (!std::filesystem::exists(file, ec))
        return settings;
    try {
        const platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        settings.saveDirectory = ini.ReadString(kFiles, kSaveDirectory, "");
        for (int key = 1; key <= kMaxRecentFiles; ++key) {
            std::string path = ini.ReadString(kMostRecent, std::to_string(key), "");
            // Gaps close up: if keys 1 and 3 hold paths and 2 is empty, the list has two entries.
            if (!path.empty())
                settings.recentFiles.push_back(std::move(path));
        }
    } catch (const std::exception&) {
        // Only the folder is cleared; recent files already gathered stay in the result.
        settings.saveDirectory.clear();
    }
    return settings;
}

bool writeSessionSettings(const std::filesystem::path& base, const SessionSettings& settings) {
    try {
        const auto file = iniPath(base);
        std::filesystem::create_directories(file.parent_path());
        platform::MemIniFile ini(file, platform::TextEncoding::Utf8);
        ini.WriteString(kFiles, kSaveDirectory, settings.saveDirectory);
        // Erased first, because a list shrunk from five entries to two would otherwise leave the
        // old keys 3 to 5 to be read back.
        ini.EraseSection(kMostRecent);
        for (std::size_t i = 0; i < settings.recentFiles.size(); ++i)
            ini.WriteString(kMostRecent, std::to_string(i + 1), settings.recentFiles[i]);
        // Last step inside the try, so true is returned only when the update has not thrown.
        ini.UpdateFile();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace slidebank
