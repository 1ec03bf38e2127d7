// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include "platform/platform_export.h"

#include <filesystem>
#include <optional>

#include <string>
#include <string_view>

namespace TARVINE_PLATFORM_EXPORT platform {

// The file's bytes, or nothing when it does not exist. Other failures
// (a folder, no permission, an I/O error) throw std::system_error.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's content in one step: the bytes go to a temporary file
// in the same folder, are flushed to disk and renamed over the target, so a
// reader sees the old or the new content, never a mixture, and a crash never
// leaves a half-written file. An existing file keeps its permission bits; a
// new one gets 0666 less the process umask. The folder must exist. Throws
// std::system_error on failure, leaving the old file untouched.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// The same with the permission bits given (before the umask is applied).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

} // namespace platform
