// The private working copy of a database file and its way back: a signed
// file is never opened by the engine in place. The window works on a copy
// without the trailer in a private folder; on close a changed database goes
// back through a temporary file beside the original, is signed there and
// replaces the original by an atomic rename, so a failure at any step
// leaves the original as it was.
#pragma once

#include "core/db/file_signer.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace slidebank::db {

// A folder only this user can enter, made with mkdtemp under TMPDIR and
// removed with its contents when the object goes, on a termination signal
// (once RemoveWorkingFoldersOnTermination ran) or, after a crash, by the
// next start's RemoveStaleWorkingFolders.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Copies an SQLite database file without any bytes after its last page.
void CopyDatabaseContent(const std::filesystem::path& from, const std::filesystem::path& to);

// The change counter in an SQLite file's header: it moves with every
// committed write.
std::uint32_t DatabaseChangeCounter(const std::filesystem::path& file);

enum class WriteBackStep { TemporaryWritten, Signed, Replaced };

// Writes the working file over the target: temporary file beside the
// target, flushed, signed when a signer is given, renamed over the target.
// The hook runs after each step (tests make it throw to stop the road
// there); on any failure the temporary file is removed and the target is
// untouched. Returns false when signing failed (the content is written all
// the same: it is the user's data).
bool WriteBack(const std::filesystem::path& working, const std::filesystem::path& target,
               FileSigner* signer, const std::function<void(WriteBackStep)>& hook = {});

} // namespace slidebank::db
