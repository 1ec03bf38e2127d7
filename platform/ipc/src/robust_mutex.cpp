/*
 * Implements a process-shared, robust, recursive pthread mutex whose timed waits follow the
 * monotonic clock. Locking first tries without blocking, waits only when busy, and turns the
 * pthread code into a LockResult. The mutex must be initialised once before use.
 */
#include "platform/ipc/robust_mutex.h"

#include <cerrno>
#include <ctime>

namespace platform::ipc {

int RobustMutex::init() {
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0)
        return rc;
    rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    if (rc == 0)
        rc = pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    if (rc == 0)
        rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0)
        rc = pthread_mutex_init(&m, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}

namespace {

int lockWithin(pthread_mutex_t* m, int64_t timeoutMs) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000);
    deadline.tv_nsec += static_cast<long>((timeoutMs % 1000) * 1000000);
    // The timed lock rejects tv_nsec of 1000000000 or more: 900000000 plus 250 ms makes
    // 1150000000, carried as one second and 150000000.
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
}

} // namespace

LockResult RobustMutex::lock(int64_t timeoutMs) {
    // Uncontended: no deadline to compute.
    int rc = pthread_mutex_trylock(&m);
    if (rc == EBUSY)
        rc = timeoutMs < 0 ? pthread_mutex_lock(&m) : lockWithin(&m, timeoutMs);
    return lockResult(rc);
}

LockResult RobustMutex::lockResult(int rc) {
    switch (rc) {
    case 0:
        return LockResult::Acquired;
    // The caller already owns the mutex here; unlocking it without marking it consistent would
    // make it permanently unusable.
    case EOWNERDEAD:
        pthread_mutex_consistent(&m);
        return LockResult::Abandoned;
    case ETIMEDOUT:
        return LockResult::TimedOut;
    default:
        errno = rc;
        return LockResult::Failed;
    }
}

int RobustMutex::unlock() {
    return pthread_mutex_unlock(&m);
}

} // namespace platform::ipc
