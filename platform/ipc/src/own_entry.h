// The rule for what this user finds already made in the shared-memory
// folders: only its own entries, which nobody else may change, are used.
// Defined in shared_folder.cpp, which a thread-checker test compiles alone.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::ipc {

// Why an entry with these attributes is refused, or empty when it may be
// used: it must be of the `kind` asked (S_IFDIR, S_IFREG; a symbolic link
// never is), belong to this user and have none of the `othersMayNot` bits.
std::string ownEntryRefusal(const struct stat& st, mode_t kind, mode_t othersMayNot);

} // namespace platform::ipc
