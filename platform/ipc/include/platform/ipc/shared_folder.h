// A folder on tmpfs that several processes attach to. The last process to
// detach removes it; a process that attaches after a crash of all others
// finds it stale and starts it afresh.
//
// Its name is easy to guess, so it lives in this user's own folder (0700)
// and what is found there already is used only when it is this user's: a
// folder, lock file or attach file that is a symbolic link, belongs to
// someone else or that others may write fails the attach with EACCES.
#pragma once

#include "platform/platform_export.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
namespace TARVINE_PLATFORM_EXPORT ipc {

// The tmpfs folder for shared objects: $TARVINE_SHM_DIR when set, else /dev/shm.
std::string sharedMemoryBase();

// The folder that holds userFolder(): $TARVINE_SHM_DIR when set, else
// $XDG_RUNTIME_DIR when it is set to an absolute path (only its user may
// make names there, so nobody else can take this user's folder name
// first), else /dev/shm.
std::string sharedFolderBase();

// A name for the shared objects of one thing identified by `key` (a
// canonical path, a user): "tarvine-<uid>-<hash of key>", so different keys
// or users never meet.
std::string objectIdentity(const std::string& key);

// This user's folder of shared folders: sharedFolderBase() + "/tarvine-<uid>".
// It is made 0700 at the first attach, and used only as that.
std::string userFolder();

// 64-bit FNV-1a of the bytes.
uint64_t hashKey(const std::string& key);

class SharedFolder {
public:
    // Attaches to folder `name` under userFolder(). `prepare` runs while no
    // other process can attach or detach, with the folder path and whether
    // this process is the first; when it returns an errno value other than 0
    // the attach fails. Null on failure with errno in *error; when a folder
    // or file was refused, *message (if given) names it and says why.
    using Prepare = std::function<int(const std::string& path, bool first)>;
    static std::unique_ptr<SharedFolder> attach(const std::string& name, int* error,
                                                const Prepare& prepare = nullptr,
                                                std::string* message = nullptr);
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    // The folder, with a trailing '/'.
    const std::string& path() const { return path_; }
    // True when this process found no other attached process (the folder was
    // new or left over from a crash and has been emptied).
    bool first() const { return first_; }

private:
    SharedFolder() = default;
    std::string path_;
    std::string lockPath_;
    int attachFd_ = -1;
    bool first_ = false;
};

// Removes a folder and everything below it; true when it is gone.
bool removeTree(const std::string& path);

} // namespace ipc
} // namespace platform
