// The allocation thread of a new image: it makes the leaves after the
// creation has returned. While it runs, a reader of a leaf it has not
// reached yet makes that leaf at once (see the leaf lookup). A thread that
// has made an image's leaves waits a while for the next image's: starting
// a thread costs more than making the one leaf of a plane, and images are
// often made one after another.
#include "image_access.h"
#include "image_deletion.h"
#include "store_trace.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace imagestore {

namespace {

void sleepOneMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// How long a thread with no leaves to make waits for a new image's.
constexpr std::chrono::seconds kIdleThreadLife{2};
// For a while after its last image an idle thread looks for the next one
// every millisecond, the pause it makes after each leaf, instead of
// sleeping until it is woken: waking a sleeping thread costs the creation
// that hands it an image more than the rest of a small image's making, and
// images often follow one another. After that it sleeps until woken.
constexpr std::chrono::milliseconds kWatchAfterWork{50};
constexpr std::chrono::milliseconds kWatchStep{1};

struct Running {
    uint32_t leafBytes = 0;
    uint64_t made = 0;
    bool singleFile = false;
    uint32_t slotGeneration = 0; // of the image's slot when the thread began
};

// The thread's own parameters.
struct LeafThreadParameters {
    MM_IMAGE_HANDLE image;
    MM_VECTOR sizes;
    uint32_t bytesPerPixel;
    bool singleFile;
    uint32_t slotGeneration;
};

// The allocations of this process, by image.
struct Threads {
    std::mutex lock;
    std::condition_variable changed;
    std::map<MM_IMAGE_HANDLE, Running> running;
    // Allocations not finished: one of a deleted image may outlive its
    // entry above when a new image took the handle meanwhile.
    int alive = 0;
    bool closing = false;
    // Allocations no thread has taken yet, and the threads waiting for one.
    std::deque<LeafThreadParameters> waiting;
    std::condition_variable work;
    int idle = 0;
    // Idle threads that look for work without being woken.
    int watching = 0;
};

Threads& threads() {
    static Threads* t = new Threads;
    return *t;
}

// True when another process deleted the image and its slot was freed or
// taken again since the thread began: its handle names another image now,
// which the thread must not touch.
bool slotTakenAnew(MM_IMAGE_HANDLE image, uint32_t generation) {
    MM_DESCRIPTOR_BLOCK p{};
    return !peekDescriptor(slotOf(image), &p) || p.BlockSize == 0 || p.Generation != generation;
}

// On an allocation thread: the generation of the slot it works for. The
// entry in `running` cannot tell it: a new image of this process that took
// the freed slot has the same handle and replaces that entry.
thread_local const uint32_t* ownSlotGeneration = nullptr;

// On an allocation thread: the leaf made last, its space not taken yet.
thread_local MM_HANDLE leafToReserve = 0;

void leafThread(LeafThreadParameters p) {
    ownSlotGeneration = &p.slotGeneration;
    MM_HANDLE root = MM_GetDataRoot(p.image);
    int32_t ok;
    if (p.singleFile) {
        // The leaves are registered and placed inside the image's file in
        // one hold of the volume: a lock in between would give a leaf a file
        // of its own, and the placement would stop there.
        VolumeGuard v;
        ok = v && MM_AllocDefoliatedLeaves(root, p.sizes, static_cast<int32_t>(p.bytesPerPixel),
                                           p.image);
        if (ok)
            placeSingleFileLeaves(p.image);
    } else {
        ok = MM_AllocLeaves(root, p.sizes, static_cast<int32_t>(p.bytesPerPixel), p.image);
    }
    bool closing;
    {
        std::lock_guard<std::mutex> g(threads().lock);
        closing = threads().closing;
    }
    bool complete = false;
    {
        // Tested and acted on in one hold of the store, so that no deletion
        // and new image come in between.
        VolumeGuard v;
        if (v && slotTakenAnew(p.image, p.slotGeneration)) {
            STORE_TRACE(1, "*** LeafThread() Handle (%x) was deleted while its leaves were made\n",
                        p.image);
        } else if (v && !closing) {
            // An image deleted meanwhile stopped the walk: nothing to report.
            if (ok && MM_IsValidImageHandle(p.image)) {
                complete = true;
            } else if (!ok) {
                store().lastError = 1;
                deleteImage(p.image, false);
            }
        }
    }
    if (complete)
        notifyAllocationComplete(p.image);
    Threads& t = threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.running.find(p.image);
    if (it != t.running.end() && it->second.slotGeneration == p.slotGeneration)
        t.running.erase(it);
    --t.alive;
    t.changed.notify_all();
    ownSlotGeneration = nullptr;
    leafToReserve = 0;
}

// An allocation thread: makes the leaves of the images handed to it, and
// ends once none came for a while.
void allocationThread() {
    Threads& t = threads();
    std::unique_lock<std::mutex> g(t.lock);
    const auto handed = [&] { return !t.waiting.empty(); };
    for (;;) {
        ++t.idle;
        ++t.watching;
        const auto idleSince = std::chrono::steady_clock::now();
        bool found = false;
        while (!found && std::chrono::steady_clock::now() - idleSince < kWatchAfterWork)
            found = t.work.wait_for(g, kWatchStep, handed);
        --t.watching;
        if (!found)
            found = t.work.wait_for(g, kIdleThreadLife - kWatchAfterWork, handed);
        --t.idle;
        if (!found)
            return;
        LeafThreadParameters p = t.waiting.front();
        t.waiting.pop_front();
        g.unlock();
        leafThread(p);
        g.lock();
    }
}

} // namespace

void (*leafAllocationPause)() = sleepOneMillisecond;

bool singleFileMode() {
    const Store& s = store();
    return s.diskStore && s.settings.singleFileImage != 0;
}

void clearAllocationStop(MM_HANDLE handle) {
    store().allocationStopFlags[slotOf(handle) % kSlots] = 0;
}

void stopAllocation(MM_HANDLE handle) {
    store().allocationStopFlags[slotOf(handle) % kSlots] = 1;
}

bool isAllocationStopped(MM_HANDLE handle) {
    if (store().allocationStopFlags[slotOf(handle) % kSlots] != 0)
        return true;
    if (ownSlotGeneration && slotTakenAnew(handle, *ownSlotGeneration))
        return true;
    std::lock_guard<std::mutex> g(threads().lock);
    return threads().closing;
}

void reserveAfterMaking(MM_HANDLE block) {
    leafToReserve = block;
}

void leafAllocated(MM_IMAGE_HANDLE image) {
    if (leafToReserve != 0) {
        reserveBlockSpace(leafToReserve);
        leafToReserve = 0;
    }
    Threads& t = threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.running.find(image);
    if (it != t.running.end())
        ++it->second.made;
    t.changed.notify_all();
}

bool allocationRunning(MM_IMAGE_HANDLE image, uint32_t* leafBytes, bool* singleFile) {
    Threads& t = threads();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.running.find(image);
    if (it == t.running.end())
        return false;
    if (leafBytes)
        *leafBytes = it->second.leafBytes;
    if (singleFile)
        *singleFile = it->second.singleFile;
    return true;
}

bool fireLeafThread(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes, uint32_t bytesPerPixel,
                    bool singleFile) {
    Threads& t = threads();
    MM_DESCRIPTOR_BLOCK slot{};
    {
        VolumeGuard v;
        if (!v || !getDescriptor(slotOf(image), &slot))
            return false;
    }
    std::lock_guard<std::mutex> g(t.lock);
    t.closing = false;
    t.running[image] = Running{sizes.Position[0] * sizes.Position[1] * bytesPerPixel, 0, singleFile,
                               slot.Generation};
    ++t.alive;
    t.waiting.push_back(
        LeafThreadParameters{image, sizes, bytesPerPixel, singleFile, slot.Generation});
    // Every allocation handed over has a thread of its own at once, as
    // when each image started one; a watching thread finds it unwoken.
    if (t.waiting.size() <= size_t(t.idle)) {
        if (t.waiting.size() > size_t(t.watching))
            t.work.notify_one();
        return true;
    }
    try {
        std::thread(allocationThread).detach();
    } catch (const std::system_error& e) {
        store().lastError = static_cast<uint32_t>(e.code().value());
        STORE_TRACE(1, "*** FireLeafThread() CreateThread failed %d\n", e.code().value());
        t.waiting.pop_back();
        t.running.erase(image);
        --t.alive;
        return false;
    }
    return true;
}

void stopAllocationThreads() {
    Threads& t = threads();
    std::unique_lock<std::mutex> g(t.lock);
    t.closing = true;
    t.changed.wait(g, [&] { return t.alive == 0; });
}

bool onAllocationThread() {
    return ownSlotGeneration != nullptr;
}

int allocationThreadsAlive() {
    std::lock_guard<std::mutex> g(threads().lock);
    return threads().alive;
}

} // namespace imagestore
