/*
 * Takes an exclusive flock on the file a path names, creating the file if needed, and holds it
 * until the object is destroyed, when closing the descriptor drops the lock. The constructor tries
 * again until the locked descriptor and the path agree on one file.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileUpdateLock::FileUpdateLock(const std::filesystem::path& path) {
    for (;;) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), "cannot lock " + path.string());
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            int err = errno;
            ::close(fd);
            throw std::system_error(err, std::generic_category(), "cannot lock " + path.string());
        }
        struct stat held {
        }, named{};
        // A rename over the path during the wait leaves this lock on an inode that later openers
        // no longer reach, so device and inode must both match.
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd); // replaced while we waited: lock the new file
    }
}

FileUpdateLock::~FileUpdateLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
