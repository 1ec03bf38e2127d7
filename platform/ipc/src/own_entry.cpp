/*
 * Tests the entry's type first, then its owner, then its mode bits, and returns the first mismatch
 * as text.
 */
#include "own_entry.h"

#include <unistd.h>

namespace platform::ipc {

std::string ownEntryRefusal(const struct stat& st, mode_t kind, mode_t othersMayNot) {
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if ((st.st_mode & S_IFMT) != kind)
        return kind == S_IFDIR ? "is not a folder" : "is not a regular file";
    if (st.st_uid != geteuid())
        return "belongs to another user";
    // With 077 the mask includes S_IRGRP, so mode 0640 gives the first text.
    if ((st.st_mode & othersMayNot) != 0)
        return (othersMayNot & S_IRGRP) != 0 ? "is open to group or others"
                                             : "is writable by group or others";
    return {};
}

} // namespace platform::ipc
