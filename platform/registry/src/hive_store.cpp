/*
 * Finds, reads and rewrites the hive files. Reading checks the folder, opens the file, checks the
 * open file and only then parses its text into a tree of keys. ModifyHive wraps that read in a
 * process-wide mutex and a lock file, lets a callback edit the tree and writes it back when the
 * callback reports a change. System errors are turned into registry error codes on the way out.
 */
#include "hive_store.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/winreg.h"

namespace platform::registry {

namespace {

std::filesystem::path envPath(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty text counts as unset.
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

} // namespace

std::filesystem::path HivePath(Hive hive) {
    const char* file = hive == Hive::LocalMachine ? "HKLM.hive" : "HKCU.hive";
    if (auto root = envPath("TARVINE_REGISTRY_ROOT"); !root.empty())
        return root / file;
    if (hive == Hive::LocalMachine)
        return std::filesystem::path("/etc/tarvine/registry") / file;
    auto config = envPath("XDG_CONFIG_HOME");
    if (config.empty())
        config = envPath("HOME") / ".config";
    return config / "tarvine" / "registry" / file;
}

namespace detail {
namespace {

LONG fromErrno(int err, LONG otherwise) {
    return err == EACCES || err == EPERM || err == EROFS ? ERROR_ACCESS_DENIED : otherwise;
}

// Owned by the user or by root, and writable by neither group nor others.
bool trustworthy(const struct stat& st) {
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

LONG checkFolder(const std::filesystem::path& folder) {
    struct stat st {};
    // A missing folder passes, so that reading a hive that was never written gives an empty tree.
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? ERROR_SUCCESS : fromErrno(errno, ERROR_CANTREAD);
    if (!S_ISDIR(st.st_mode) || !trustworthy(st))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LONG readChecked(const std::filesystem::path& file, Key& root) {
    root = Key{};
    if (LONG rc = checkFolder(file.parent_path()); rc != ERROR_SUCCESS)
        return rc;
    // The owner and mode are checked with fstat on this descriptor, so the file checked is the
    // file read even if the path is replaced in between. O_NOFOLLOW makes a link in the last path
    // component fail with ELOOP.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        return errno == ELOOP ? ERROR_ACCESS_DENIED : fromErrno(errno, ERROR_CANTREAD);
    }
    struct stat st {};
    std::string text;
    LONG rc = ERROR_SUCCESS;
    if (::fstat(fd, &st) != 0) {
        rc = ERROR_CANTREAD;
    } else if (!S_ISREG(st.st_mode) || !trustworthy(st)) {
        rc = ERROR_ACCESS_DENIED;
    } else {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                rc = ERROR_CANTREAD;
                break;
            }
            if (n == 0)
                break;
            text.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    // An empty file is not parsed and counts as an empty hive.
    if (rc == ERROR_SUCCESS && !text.empty() && !ParseHive(text, root))
        rc = ERROR_BADDB;
    return rc;
}

// Creates the missing folders of the path, each with `mode`.
LONG makeFolders(const std::filesystem::path& folder, mode_t mode) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        // For /a/b this tries "/", "/a" and "/a/b" in turn. EEXIST also covers a plain file in the
        // way, which checkFolder refuses for the last part.
        built /= part;
        if (::mkdir(built.c_str(), mode) != 0 && errno != EEXIST)
            return fromErrno(errno, ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
}

// Holds an flock on a file beside the hive, since the hive itself is replaced on writing and a
// lock on it would stay with the old file. Closing the descriptor releases the lock; the lock file
// remains.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

} // namespace

LONG LoadHive(Hive hive, Key& root) {
    return readChecked(HivePath(hive), root);
}

// The callback runs with the mutex held, and the mutex is not recursive, so it must not call
// ModifyHive again, not even for the other hive.
LONG ModifyHive(Hive hive, const std::function<LONG(Key& root, bool& changed)>& change) {
    auto file = HivePath(hive);
    bool machine = hive == Hive::LocalMachine;
    std::lock_guard lock(writeMutex());
    if (LONG rc = makeFolders(file.parent_path(), machine ? 0755 : 0700); rc != ERROR_SUCCESS)
        return rc;
    if (LONG rc = checkFolder(file.parent_path()); rc != ERROR_SUCCESS)
        return rc;
    FileLock fileLock(file.string() + ".lock");
    if (!fileLock.ok())
        return fromErrno(errno, ERROR_CANTWRITE);
    Key root;
    // Read only once the lock is taken, so the change builds on the last writer's result instead
    // of overwriting it.
    if (LONG rc = readChecked(file, root); rc != ERROR_SUCCESS)
        return rc;
    bool changed = false;
    // On an error or without a change the edited tree is dropped and the file stays untouched.
    if (LONG rc = change(root, changed); rc != ERROR_SUCCESS || !changed)
        return rc;
    try {
        WriteFileAtomically(file, SerializeHive(root), machine ? 0644 : 0600);
    } catch (const std::system_error& e) {
        return fromErrno(e.code().value(), ERROR_CANTWRITE);
    }
    return ERROR_SUCCESS;
}

} // namespace detail
} // namespace platform::registry
