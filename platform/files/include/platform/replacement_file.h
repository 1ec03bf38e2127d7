// A new version of a file, written beside it under a temporary name and put
// in its place by one rename, so that readers and a crash see either the old
// file or the whole new one, never a half-written one.
#pragma once

#include "platform/platform_export.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace TARVINE_PLATFORM_EXPORT platform {

class ReplacementFile {
public:
    // Creates the temporary file in the target's folder; ok() tells whether
    // that worked (errno then tells why not).
    ReplacementFile(const std::filesystem::path& target, mode_t mode);
    ~ReplacementFile(); // removes the temporary file unless committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The temporary file, until Commit renames it (for a step that works on
    // it by name, such as signing it).
    const std::string& temporaryPath() const { return tempPath_; }
    bool Write(const void* data, std::size_t size);
    // Flushes the data, renames the file over the target and flushes the
    // folder; false (errno set) when any step fails, the target then untouched.
    bool Commit();

private:
    std::filesystem::path target_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// Told of each temporary file a replacement file makes, once it exists, and
// of its end (renamed over the target or removed), so that a program can
// remove what a termination signal or a kill leaves behind. Set once, early;
// a null function is not called.
struct TemporaryFileWatch {
    void (*made)(const std::filesystem::path& temporary) = nullptr;
    void (*ended)(const std::filesystem::path& temporary) = nullptr;
};
void WatchTemporaryFiles(TemporaryFileWatch watch);

// This process's file-creation mask (umask), read without changing it.
mode_t FileCreationMask();
// The permission bits a new file gets from this process's file-creation mask.
mode_t DefaultNewFileMode();

} // namespace platform
