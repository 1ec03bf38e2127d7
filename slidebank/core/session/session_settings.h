// The per-user settings file LastSession.ini: the folder of the last
// database opened (section "Files") and the recent files (section
// "Most Recent"). Other sections of the file belong to other parts of the
// program and are kept as they are.
#pragma once

#include <filesystem>
#include <string>

#include "core/session/recent_files.h"

namespace slidebank {

struct SessionSettings {
    std::string saveDirectory;
    RecentFileList recentFiles;
};

// "<user application data>/Tarvine Dodizov/Slidebank/LastSession": each
// reader and writer adds ".ini" itself.
std::filesystem::path settingsBasePath(const std::filesystem::path& userAppDataDir);

// Reads keys "1" to "5" of "Most Recent" (non-empty values only) and the
// save directory. A missing or unreadable file gives an empty folder and the
// entries read so far.
SessionSettings readSessionSettings(const std::filesystem::path& base);

// Rewrites "Files" and "Most Recent" (keys "1".."n"), creating the folder
// with its parents. False when the file cannot be written; the caller goes
// on regardless.
bool writeSessionSettings(const std::filesystem::path& base, const SessionSettings& settings);

} // namespace slidebank
