// Opening the file of an in-process server for loading. The file decides
// which code runs in this process, so it is opened once and checked on its
// descriptor, along with every folder and link on the way; it is then loaded
// by its name in the descriptor of the checked folder that holds it, which
// only the user or root can change, so nobody else can swap the file between
// the check and the loading. (Loading by the folder's descriptor rather than
// the file's lets the library find the neighbours it names by $ORIGIN.)
#pragma once

#include <string>

namespace comlite {

// A server's file that passed the checks, while its descriptors stay open.
struct ServerFile {
    int file = -1;    // the file (O_PATH)
    int folder = -1;  // the folder its name was found in (O_PATH)
    std::string name; // its name in that folder
};

// Opens the library at the absolute `path` for loading. Every folder on the
// way (and every symbolic link followed on the way) must belong to the user
// or to root, and a folder may be writable by others only when it is root's
// with the sticky bit (as /tmp is); the last name is never followed when it
// is a symbolic link and must be a regular file of the user or root that
// neither group nor others may write. Opening never blocks, whatever sits at
// the path. 0 with *out filled; -1 with errno ENOENT (or another system
// error) when it cannot be opened, or EACCES with `why` naming the file or
// folder and saying why it is not trusted.
int OpenServerFile(const std::string& path, ServerFile* out, std::string* why);

void CloseServerFile(ServerFile& file);

// The name under which the dynamic loader loads the checked file: its name
// in the folder's descriptor. Empty when that name no longer is the file
// that was checked.
std::string LoadPath(const ServerFile& file);

// The one way a library is loaded at run time (servers, device libraries):
// opened and checked by OpenServerFile, then dlopen'ed (with `flags`) by
// LoadPath, so the code that runs is the file that was checked. The handle,
// with *file open until the caller has dlclose'd it and called
// CloseServerFile; null with *file closed and errno EACCES (refused: `why`
// says why; also when the name changed after the check), ENOEXEC (the
// loader failed: `why` holds its message) or the system error of the
// opening.
void* LoadCheckedLibrary(const std::string& path, int flags, ServerFile* file, std::string* why);

} // namespace comlite
