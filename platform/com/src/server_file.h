// Opening the file of an in-process server for loading. The file decides
// which code runs in this process, so it is opened once, checked on its
// descriptor, and that very descriptor is what gets loaded: nobody can swap
// the file between the check and the loading.
#pragma once

#include <string>

namespace comlite {

// Opens the library at the absolute `path` for loading. Every folder on the
// way (and every symbolic link followed on the way) must belong to the user
// or to root, and a folder may be writable by others only when it is root's
// with the sticky bit (as /tmp is); the last name is never followed when it
// is a symbolic link and must be a regular file of the user or root that
// neither group nor others may write. Opening never blocks, whatever sits at
// the path. Returns a descriptor (O_PATH, close-on-exec); -1 with errno
// ENOENT (or another system error) when it cannot be opened, or EACCES with
// `why` naming the file or folder and saying why it is not trusted.
int OpenServerFile(const std::string& path, std::string* why);

// The name under which the dynamic loader loads the file of that
// descriptor, while it stays open.
std::string DescriptorPath(int fd);

} // namespace comlite
