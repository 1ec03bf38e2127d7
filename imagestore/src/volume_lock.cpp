// The guards every store call runs in: the process's data mutex, the store's
// volume mutex, the change mutex and the deleter mutex.
#include "image_access.h"
#include "store.h"
#include "store_trace.h"

#include "platform/ipc/change_signal.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace imagestore {

using platform::ipc::LockResult;

namespace {

thread_local int volumeHolds = 0;

constexpr std::chrono::microseconds kAllocationThreadRetry{50};

} // namespace

bool volumeHeldHere() {
    return volumeHolds > 0;
}

MM_DISK_INFO* lockVolume() {
    Store& s = store();
    // A thread that holds the volume already holds both mutexes: a nested
    // hold only counts, as most store calls are made inside another one.
    if (volumeHolds > 0) {
        ++volumeHolds;
        return s.header;
    }
    if (!s.open && !MM_Initialise()) {
        STORE_TRACE(1, "*** LockVolume() failed to initialise\n");
        return nullptr;
    }
    if (onAllocationThread()) {
        // A leaf allocation thread does not queue on the process's lock: the
        // call that holds it, often the one that made the image and is
        // filling it now, would have to wake the thread at every release and
        // then wait for it. It looks again a little later instead.
        while (!s.data.try_lock())
            std::this_thread::sleep_for(kAllocationThreadRetry);
    } else {
        s.data.lock();
    }
    if (!s.open || !s.control) {
        s.data.unlock();
        return nullptr;
    }
    switch (s.control->volume.lock(s.timeoutMs)) {
    case LockResult::Acquired:
        ++volumeHolds;
        return s.header;
    case LockResult::Abandoned:
        ++volumeHolds;
        STORE_TRACE(1, "LockVolume() WaitForSingleObject abandoned\n");
        repairImageList();
        return s.header;
    case LockResult::TimedOut:
        s.data.unlock();
        return nullptr;
    case LockResult::Failed:
        break;
    }
    s.lastError = static_cast<uint32_t>(errno);
    STORE_TRACE(1, "*** LockVolume() WaitForSingleObject failed %ld\n", long(errno));
    STORE_ASSERT(!"LockVolume() WaitForSingleObject failed");
    s.data.unlock();
    return nullptr;
}

void unlockVolume(MM_DISK_INFO* header) {
    Store& s = store();
    STORE_ASSERT(header == s.header);
    if (--volumeHolds > 0)
        return;
    s.control->volume.unlock();
    s.data.unlock();
}

MM_DISK_INFO* peekVolume() {
    Store& s = store();
    if (!s.open && !MM_Initialise()) {
        STORE_TRACE(1, "*** LockVolume() failed to initialise\n");
        return nullptr;
    }
    return s.header;
}

int lockChange() {
    Store& s = store();
    if (!s.open || !s.control)
        return 1;
    s.data.lock();
    switch (s.control->change.lock(s.timeoutMs)) {
    case LockResult::Acquired:
        return 0;
    case LockResult::Abandoned:
        STORE_TRACE(1, "LockChange() WaitForSingleObject abandoned\n");
        return 0;
    case LockResult::TimedOut:
        s.data.unlock();
        return 1;
    case LockResult::Failed:
        break;
    }
    STORE_TRACE(1, "*** LockChange() WaitForSingleObject failed %ld\n", long(errno));
    STORE_ASSERT(!"LockVolume() WaitForSingleObject failed");
    s.data.unlock();
    return 1;
}

namespace {

std::atomic<uint32_t> changesMadeHere{0};

} // namespace

void notifyChange() {
    Store& s = store();
    if (!s.control)
        return;
    // Counted before the generation moves, so that a change thread that
    // finds the generation moved finds the count moved with it.
    changesMadeHere.fetch_add(1);
    // A change thread counts itself among the waiters before it looks at
    // the generation and sleeps: either this sees it counted, or it sees
    // the new generation and does not sleep.
    s.control->changeGeneration.fetch_add(1, std::memory_order_seq_cst);
    if (s.control->changeWaiters.load(std::memory_order_seq_cst) != 0)
        platform::ipc::ChangeSignal(&s.control->changeGeneration).wakeAll();
}

uint32_t changesNotifiedHere() {
    return changesMadeHere.load();
}

void unlockChange() {
    Store& s = store();
    s.control->change.unlock();
    s.data.unlock();
}

bool lockDeleter() {
    Store& s = store();
    if (!s.diskStore)
        return false;
    LockResult r = s.control->deleter.lock(-1);
    return r == LockResult::Acquired || r == LockResult::Abandoned;
}

void unlockDeleter() {
    store().control->deleter.unlock();
}

} // namespace imagestore
