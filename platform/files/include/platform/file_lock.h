// Serialises read-modify-write cycles on one file across threads and
// processes, for files that are replaced whole by WriteFileAtomically.
#pragma once

#include "platform/platform_export.h"

#include <filesystem>

namespace TARVINE_PLATFORM_EXPORT platform {

// Holds an exclusive lock on the file (creating it empty when it does not
// exist; its folder must exist). Since an atomic write swaps in a new file,
// the lock is taken on whatever file the path names once the lock is held:
// a waiter that finds the file replaced meanwhile locks the new one. Every
// writer of the file must take this lock for it to mean anything. Throws
// std::system_error when the file cannot be opened.
class FileUpdateLock {
public:
    explicit FileUpdateLock(const std::filesystem::path& path);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace platform
