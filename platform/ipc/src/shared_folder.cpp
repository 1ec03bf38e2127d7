#include "platform/ipc/shared_folder.h"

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

bool removeTree(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !ec && !std::filesystem::exists(path, ec);
}

namespace {

// Serialises attaching and detaching, so the test for other attached
// processes and the removal never race. The lock file stays behind (empty).
class InitLock {
public:
    explicit InitLock(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~InitLock() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace

std::unique_ptr<SharedFolder> SharedFolder::attach(const std::string& name, int* error,
                                                   const Prepare& prepare) {
    std::unique_ptr<SharedFolder> f(new SharedFolder);
    std::string base = sharedMemoryBase();
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    f->path_ = base + "/" + name + "/";
    f->lockPath_ = base + "/" + name + ".lock";
    InitLock lock(f->lockPath_);
    if (!lock.ok()) {
        *error = errno;
        return nullptr;
    }
    std::string attachPath = f->path_ + "attach";
    int fd = open(attachPath.c_str(), O_RDWR | O_CLOEXEC);
    bool others = false;
    if (fd >= 0) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            others = true;
    }
    if (!others) {
        // Nobody is attached: what is there is left from a crash.
        if (fd >= 0)
            close(fd);
        removeTree(f->path_);
        if (mkdir(f->path_.c_str(), 0700) != 0) {
            *error = errno;
            return nullptr;
        }
        fd = open(attachPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = errno;
            return nullptr;
        }
        f->first_ = true;
    }
    if (prepare) {
        int rc = prepare(f->path_, f->first_);
        if (rc != 0) {
            *error = rc;
            close(fd);
            if (f->first_)
                removeTree(f->path_);
            return nullptr;
        }
    }
    if (flock(fd, LOCK_SH) != 0) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    f->attachFd_ = fd;
    return f;
}

SharedFolder::~SharedFolder() {
    InitLock lock(lockPath_);
    if (attachFd_ >= 0 && lock.ok() && flock(attachFd_, LOCK_EX | LOCK_NB) == 0)
        removeTree(path_);
    if (attachFd_ >= 0)
        close(attachFd_);
}

} // namespace platform::ipc
