// Working folders hold private copies of assay data and must not outlive
// the process that made them. Each folder names its owner (process id and
// start time) in a file inside it; a termination signal removes the
// folders of the running process, and the next start removes those whose
// owner has ended without removing them (a crash, a kill -9).
#pragma once

#include <filesystem>

namespace slidebank::db {

// The folder under which working folders are made: TMPDIR, else /tmp.
std::filesystem::path WorkingFolderParent();

// The name prefix of every working folder.
inline constexpr const char* kWorkingFolderPrefix = "slidebank-db-";

// Marks this process as the folder's owner and lists the folder for removal
// on a termination signal. Throws DbError when the owner cannot be written.
void AdoptWorkingFolder(const std::filesystem::path& folder);
// Takes the folder off that list (before it is removed normally).
void ReleaseWorkingFolder(const std::filesystem::path& folder);

// Hidden temporary files beside the user's files (".NAME.XXXXXX", made by
// the write-back, by merging and decoding, by the export and by signing)
// must not outlive their process either. A listed file is removed by a
// termination signal, and this process's ledger (a working folder of its
// own) names it, so that the next start removes it once the process has
// ended. Neither throws: a file that cannot be noted is only not cleaned up.
void ListTemporaryFile(const std::filesystem::path& file) noexcept;
void UnlistTemporaryFile(const std::filesystem::path& file) noexcept;

// From now on SIGTERM, SIGINT and SIGHUP remove every listed folder and
// temporary file and then end the process by the same signal, as they
// would have. A signal that the process ignores stays ignored. Every
// replacement file the process makes from now on is listed.
void RemoveWorkingFoldersOnTermination();

// Removes the working folders of this user directly under `parent` whose
// owner process has ended, with the temporary files their ledgers name
// (each only while it is still a hidden regular file of this user);
// folders of running processes, of other users, and folders that name no
// owner are left alone. Returns how many folders were removed.
int RemoveStaleWorkingFolders(const std::filesystem::path& parent);

} // namespace slidebank::db
