#include "platform/ipc/named_mutex.h"

#include "platform/ipc/shared_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace platform::ipc {

struct NamedMutex::Shared {
    // Written last, once the mutex is ready: a file without it was left by a
    // process that ended while making it, and is made again.
    uint32_t magic;
    RobustMutex mutex;
};

namespace {

constexpr uint32_t kMagic = 0x4E4D5458; // "NMTX"

// Closes the descriptor on every path; the flock goes with it.
struct LockFileFd {
    int fd;
    ~LockFileFd() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string& name, int* error) {
    auto fail = [&](int e) -> std::unique_ptr<NamedMutex> {
        if (error)
            *error = e;
        errno = e;
        return nullptr;
    };
    std::string path = sharedMemoryBase() + "/" + objectIdentity("mutex:" + name) + ".mutex";
    LockFileFd file{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (file.fd < 0)
        return fail(errno);
    struct stat st {};
    if (fstat(file.fd, &st) != 0)
        return fail(errno);
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return fail(EACCES);
    // Making the mutex happens under the file lock, so that two processes
    // never both initialise it.
    if (flock(file.fd, LOCK_EX) != 0)
        return fail(errno);
    if (fstat(file.fd, &st) != 0 ||
        (st.st_size < off_t(sizeof(Shared)) && ftruncate(file.fd, sizeof(Shared)) != 0))
        return fail(errno);
    void* base = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (base == MAP_FAILED)
        return fail(errno);
    auto* shared = static_cast<Shared*>(base);
    if (shared->magic != kMagic) {
        int rc = shared->mutex.init();
        if (rc != 0) {
            munmap(base, sizeof(Shared));
            return fail(rc);
        }
        __atomic_store_n(&shared->magic, kMagic, __ATOMIC_RELEASE);
    }
    flock(file.fd, LOCK_UN);
    std::unique_ptr<NamedMutex> m(new NamedMutex);
    m->shared_ = shared;
    m->path_ = std::move(path);
    return m;
}

NamedMutex::~NamedMutex() {
    if (shared_)
        munmap(shared_, sizeof(Shared));
}

// The wall-clock timed lock rather than RobustMutex's monotonic one: thread
// checkers see it as the lock it is, and a waiter of at most a few seconds
// hardly meets a change of the system time.
LockResult NamedMutex::lock(int64_t timeoutMs) {
    pthread_mutex_t* m = &shared_->mutex.m;
    int rc = pthread_mutex_trylock(m);
    if (rc == EBUSY && timeoutMs < 0) {
        rc = pthread_mutex_lock(m);
    } else if (rc == EBUSY) {
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
        deadline.tv_nsec += static_cast<long>((timeoutMs % 1000) * 1000000);
        if (deadline.tv_nsec >= 1000000000) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000;
        }
        rc = pthread_mutex_timedlock(m, &deadline);
    }
    return shared_->mutex.lockResult(rc);
}

int NamedMutex::unlock() {
    return shared_->mutex.unlock();
}

} // namespace platform::ipc
