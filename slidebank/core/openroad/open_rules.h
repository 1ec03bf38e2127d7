// The rules of the road from a file name to an open database window: which
// files are plain Access files, which open for writing, and how a window's
// caption names its file.
#pragma once

#include <filesystem>
#include <string>

namespace slidebank {

// A path that holds ".MDB" anywhere (in upper case) is a plain Access file:
// it carries no signature trailer to verify.
bool isPlainAccessFile(const std::string& path);

// Only a path holding "_DECODED" (case as written) may open for writing,
// and then only when the file is writable for this user.
bool opensReadOnly(const std::string& path);
bool isWritableFile(const std::filesystem::path& path);

// "Database Open: <path>", and the path back from such a caption (the first
// 15 characters removed).
inline constexpr const char* kDatabaseCaptionPrefix = "Database Open: ";
std::string databaseCaption(const std::string& path);
std::string captionPath(const std::string& caption);

// True when both paths name the same existing file, or are the same text.
bool sameDatabaseFile(const std::string& a, const std::string& b);

// The file name without folder and extension, as the password prompt shows it.
std::string baseNameWithoutExtension(const std::string& path);

} // namespace slidebank
