// The sweeper thread, which writes modified unlocked blocks back when woken,
// and the change thread, which remaps the descriptor tables after another
// process changed the slots. Both are told to stop and joined at closing.
#include "store.h"
#include "store_trace.h"

#include "platform/ipc/change_signal.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace imagestore {

namespace {

// A missed wake-up is caught after this long.
constexpr int64_t kChangePollMs = 250;
// For a while after a change of this process the change thread looks at
// the generation every millisecond instead of waiting to be woken: every
// change wakes the waiters of every process, and waking this process's own
// thread, which has nothing to do for it, costs the call that made the
// change more than the rest of a small image's making. Changes of other
// processes are taken in within the step meanwhile.
constexpr auto kWatchAfterOwnChange = std::chrono::milliseconds(50);
constexpr auto kWatchStep = std::chrono::milliseconds(1);

void sweeperThread() {
    Store& s = store();
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
    for (;;) {
        {
            std::unique_lock<std::mutex> l(s.sweeperMutex);
            s.sweeperCv.wait(l, [&] { return s.sweeperWake || s.stopThreads.load(); });
            if (s.stopThreads)
                return;
            s.sweeperWake = false;
        }
        bool found;
        do {
            bool held = lockDeleter();
            found = s.open && s.cache.sweepOne();
            if (held)
                unlockDeleter();
        } while (found && !s.stopThreads);
        syncWrittenOutWhenDue();
    }
}

// Unmaps this process's views of blocks that another process freed: a view
// would keep a deleted block's space taken until it is evicted. Locked
// blocks stay mapped until they are unlocked.
void dropFreedViews() {
    Store& s = store();
    std::vector<MM_HANDLE> freed;
    s.cache.forEach([&](CacheNode& n) {
        if (!n.view || n.locks > 0)
            return;
        const MM_DESCRIPTOR_BLOCK* p = descriptorEntry(slotOf(n.blockHandle));
        const MM_DESCRIPTOR_BLOCK* d = descriptorEntry(n.blockHandle);
        if (!p || p->BlockSize == 0 || p->Generation != n.slotGeneration || !d ||
            d->BlockSize == 0 || d->Generation != n.blockGeneration)
            freed.push_back(n.blockHandle);
    });
    for (MM_HANDLE h : freed) {
        if (CacheNode* n = s.cache.get(h, false)) {
            n->dirty = 0;
            s.cache.evict(n);
            s.cache.release(n);
        }
    }
}

void changeThread(std::atomic<uint32_t>* generation, std::atomic<uint32_t>* waiters) {
    Store& s = store();
    platform::ipc::ChangeSignal signal(generation);
    STORE_TRACE(2, "*** ChangeThread() Entering loop\n");
    uint32_t ownSeen = changesNotifiedHere();
    uint32_t seen = signal.generation();
    auto watchUntil = std::chrono::steady_clock::time_point{};
    while (!s.stopThreads) {
        uint32_t now;
        if (std::chrono::steady_clock::now() < watchUntil) {
            std::this_thread::sleep_for(kWatchStep);
            now = signal.generation();
        } else {
            waiters->fetch_add(1, std::memory_order_seq_cst);
            now = signal.wait(seen, kChangePollMs);
            waiters->fetch_sub(1, std::memory_order_seq_cst);
        }
        if (s.stopThreads)
            break;
        if (now == seen)
            continue;
        // This process's own changes are in its tables already: remapping
        // them would only hold the store from the calls that made them. A
        // change of another process counted here while one of this
        // process's is on its way is taken in as soon as that one arrives.
        const uint32_t own = changesNotifiedHere();
        const bool onlyOwn = own - ownSeen == now - seen;
        seen = now;
        ownSeen = own;
        if (onlyOwn) {
            watchUntil = std::chrono::steady_clock::now() + kWatchAfterOwnChange;
            continue;
        }
        STORE_TRACE(2, "*** ChangeThread() update the Image Handle Tables\n");
        STORE_TRACE(2, "*** ChangeThread() update the Image Allocation Tables\n");
        std::lock_guard<std::recursive_mutex> g(s.data);
        if (!s.open || s.stopThreads)
            break;
        VolumeGuard v;
        if (v) {
            reloadDescriptors();
            dropFreedViews();
        }
    }
    STORE_TRACE(2, "*** ChangeThread() Exit loop\n");
}

} // namespace

void startThreads() {
    Store& s = store();
    std::lock_guard<std::recursive_mutex> g(s.data);
    if (!s.open || !s.control || s.sweeperThread.joinable())
        return;
    s.stopThreads = false;
    s.sweeperWake = false;
    s.sweeperThread = std::thread(sweeperThread);
    s.changeThread =
        std::thread(changeThread, &s.control->changeGeneration, &s.control->changeWaiters);
    STORE_TRACE(2, "*** MM_Initialise() CreateThread Successful\n");
}

void stopThreads() {
    Store& s = store();
    std::thread sweeper, change;
    {
        std::lock_guard<std::recursive_mutex> g(s.data);
        if (!s.sweeperThread.joinable() && !s.changeThread.joinable())
            return;
        s.stopThreads = true;
        sweeper = std::move(s.sweeperThread);
        change = std::move(s.changeThread);
        if (s.control)
            platform::ipc::ChangeSignal(&s.control->changeGeneration).wakeAll();
    }
    {
        std::lock_guard<std::mutex> l(s.sweeperMutex);
        s.sweeperWake = true;
    }
    s.sweeperCv.notify_all();
    if (sweeper.joinable())
        sweeper.join();
    if (change.joinable())
        change.join();
}

void wakeSweeper() {
    Store& s = store();
    {
        std::lock_guard<std::mutex> l(s.sweeperMutex);
        s.sweeperWake = true;
    }
    s.sweeperCv.notify_one();
}

} // namespace imagestore
