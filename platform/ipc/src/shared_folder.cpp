#include "platform/ipc/shared_folder.h"

#include "own_entry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform::ipc {

std::string sharedMemoryBase() {
    const char* env = std::getenv("TARVINE_SHM_DIR");
    if (env && *env)
        return env;
    return "/dev/shm";
}

std::string sharedFolderBase() {
    const char* shm = std::getenv("TARVINE_SHM_DIR");
    if (shm && *shm)
        return shm;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return runtime;
    return "/dev/shm";
}

uint64_t hashKey(const std::string& key) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string objectIdentity(const std::string& key) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "tarvine-%u-%016llx", static_cast<unsigned>(geteuid()),
                  static_cast<unsigned long long>(hashKey(key)));
    return buf;
}

std::string userFolder() {
    return sharedFolderBase() + "/tarvine-" + std::to_string(geteuid());
}

std::string ownEntryRefusal(const struct stat& st, mode_t kind, mode_t othersMayNot) {
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if ((st.st_mode & S_IFMT) != kind)
        return kind == S_IFDIR ? "is not a folder" : "is not a regular file";
    if (st.st_uid != geteuid())
        return "belongs to another user";
    if ((st.st_mode & othersMayNot) != 0)
        return (othersMayNot & S_IRGRP) != 0 ? "is open to group or others"
                                             : "is writable by group or others";
    return {};
}

bool removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec && !std::filesystem::exists(path, ec);
}

namespace {

// Refusing an entry: EACCES, and the text naming it.
int refuse(const std::string& path, const std::string& why, std::string* message) {
    if (message)
        *message = path + " " + why;
    return EACCES;
}

// The folder that holds the users' folders: /dev/shm, the user's runtime
// folder or the test's folder. Someone else may write there only as everyone
// may write to /tmp (root's, with the sticky bit, so nobody renames or
// removes another user's entry).
int checkBase(const std::string& base, std::string* message) {
    struct stat st {};
    if (stat(base.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return refuse(base, "is not a folder", message);
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return refuse(base, "belongs to another user", message);
    const bool sharedLikeTmp = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sharedLikeTmp)
        return refuse(base, "is writable by others", message);
    return 0;
}

// This user's folder below the base, made 0700 or found so: nobody else can
// see into it, make names in it or swap what it holds.
int makeUserFolder(const std::string& folder, std::string* message) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return errno;
    std::string why = ownEntryRefusal(st, S_IFDIR, 077);
    return why.empty() ? 0 : refuse(folder, why, message);
}

// The folder of the shared objects (named without a trailing '/', which
// would follow a link), when it is there: used only when it is this user's
// and nobody else may write to it. ENOENT when missing.
int checkObjectFolder(const std::string& folder, std::string* message) {
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return errno;
    std::string why = ownEntryRefusal(st, S_IFDIR, S_IWGRP | S_IWOTH);
    return why.empty() ? 0 : refuse(folder, why, message);
}

// Opens a lock or attach file for reading and writing: made exclusively when
// `create` and missing, else used only when it is a regular file of this user
// that nobody else may write (a symbolic link is never followed, and a FIFO
// in its place never blocks the opening). -1 with errno on failure.
int openOwnFile(const std::string& path, bool create, std::string* message) {
    if (create) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            errno = refuse(path, "is a symbolic link", message);
        return -1;
    }
    struct stat st {};
    std::string why = fstat(fd, &st) == 0 ? ownEntryRefusal(st, S_IFREG, S_IWGRP | S_IWOTH)
                                          : std::string("cannot be examined");
    if (!why.empty()) {
        close(fd);
        errno = refuse(path, why, message);
        return -1;
    }
    return fd;
}

// Serialises attaching and detaching, so the test for other attached
// processes and the removal never race. The lock file stays behind (empty).
class InitLock {
public:
    InitLock(const std::string& path, std::string* message) {
        fd_ = openOwnFile(path, true, message);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~InitLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace

std::unique_ptr<SharedFolder> SharedFolder::attach(const std::string& name, int* error,
                                                   const Prepare& prepare, std::string* message) {
    auto fail = [&](int e) -> std::unique_ptr<SharedFolder> {
        *error = e;
        return nullptr;
    };
    std::unique_ptr<SharedFolder> f(new SharedFolder);
    std::string base = sharedFolderBase();
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    if (int rc = checkBase(base, message))
        return fail(rc);
    std::string parent = userFolder();
    if (int rc = makeUserFolder(parent, message))
        return fail(rc);
    f->path_ = parent + "/" + name + "/";
    f->lockPath_ = parent + "/" + name + ".lock";
    InitLock lock(f->lockPath_, message);
    if (!lock.ok())
        return fail(lock.error());
    int rc = checkObjectFolder(parent + "/" + name, message);
    if (rc != 0 && rc != ENOENT)
        return fail(rc);
    std::string attachPath = f->path_ + "attach";
    int fd = -1;
    if (rc == 0) {
        fd = openOwnFile(attachPath, false, message);
        if (fd < 0 && errno != ENOENT)
            return fail(errno);
    }
    bool others = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!others) {
        // Nobody is attached: what is there is left from a crash.
        if (fd >= 0)
            close(fd);
        removeTree(f->path_);
        if (mkdir(f->path_.c_str(), 0700) != 0)
            return fail(errno);
        fd = openOwnFile(attachPath, true, message);
        if (fd < 0)
            return fail(errno);
        f->first_ = true;
    }
    if (prepare) {
        rc = prepare(f->path_, f->first_);
        if (rc != 0) {
            close(fd);
            if (f->first_)
                removeTree(f->path_);
            return fail(rc);
        }
    }
    if (flock(fd, LOCK_SH) != 0) {
        int e = errno;
        close(fd);
        return fail(e);
    }
    f->attachFd_ = fd;
    return f;
}

SharedFolder::~SharedFolder() {
    InitLock lock(lockPath_, nullptr);
    if (attachFd_ >= 0 && lock.ok() && flock(attachFd_, LOCK_EX | LOCK_NB) == 0)
        removeTree(path_);
    if (attachFd_ >= 0)
        close(attachFd_);
}

} // namespace platform::ipc
