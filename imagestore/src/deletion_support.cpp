// What the deletion exports share: the change locks, this process's
// deletion text and dependants prompt, and the dropping and freeing of a
// deleted image's blocks.
#include "image_deletion.h"
#include "store_trace.h"
#include "views.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace imagestore {

namespace {

// Both are changed only by deletions, which hold the data mutex.
int32_t dependantsPrompt = 1;
char currentText[260];

} // namespace

DeletionLocks::DeletionLocks(const char* warning) {
    MM_DISK_INFO* h = lockVolume();
    if (!h)
        return;
    if (lockChange() != 0) {
        store().lastError = 1;
        unlockVolume(h);
        warningMsg("%s", warning);
        return;
    }
    header_ = h;
}

DeletionLocks::~DeletionLocks() {
    if (!header_)
        return;
    unlockChange();
    unlockVolume(header_);
}

int32_t promptAgain() {
    if (dependantsPrompt != 1)
        return dependantsPrompt - 1;
    int32_t yes = yesNoMsg("Prompt Again?\nNo To Disable Prompt");
    dependantsPrompt = yes ? 2 : 0;
    return yes;
}

int32_t promptState() {
    return dependantsPrompt;
}

void setPromptState(int32_t state) {
    dependantsPrompt = state;
}

const char* deletionText() {
    return currentText;
}

// Longer texts are cut to the buffer, as the progress line shows no more.
void setDeletionText(const char* text) {
    const size_t length = std::min(std::strlen(text), sizeof currentText - 1);
    std::memcpy(currentText, text, length);
    currentText[length] = '\0';
}

void relayDeletionStep(MM_IMAGE_HANDLE image, const char* format, ...) {
    char step[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(step, sizeof step, format, args);
    va_end(args);
    char text[sizeof currentText + sizeof step + 4];
    std::snprintf(text, sizeof text, "%s : %s", currentText, step);
    relayProgressText(image, text);
}

std::string dependantsWarning(const char* name) {
    return std::string(name) + " has dependant images which will also be deleted!";
}

bool isViewImage(MM_IMAGE_HANDLE image) {
    return isAnySelector(image) || isSelectorImage(image) || isConstructorImage(image);
}

uint32_t slotLockCount(MM_IMAGE_HANDLE image) {
    MM_DESCRIPTOR_BLOCK p{};
    if (!getDescriptor(slotOf(image), &p) || p.BlockSize == 0)
        return 0;
    // Locks of processes that ended without unlocking do not count.
    if (p.Owner != 0 && reclaimDeadLocks() != 0)
        getDescriptor(slotOf(image), &p);
    return p.Owner;
}

uint32_t slotCapacity(MM_IMAGE_HANDLE image) {
    MM_DESCRIPTOR_BLOCK p{};
    return getDescriptor(slotOf(image), &p) ? p.BlockSize : 0;
}

uint32_t deleteImageLeaves(MM_IMAGE_HANDLE image, uint64_t total, uint64_t* counter) {
    VolumeGuard v;
    if (!v || image == 0 || blockOf(image) != 0 || slotOf(image) >= kSlots)
        return 0;
    Store& s = store();
    uint32_t slot = slotOf(image);
    MM_DESCRIPTOR_BLOCK p{};
    STORE_ASSERT(getDescriptor(slot, &p));
    bool deleter = lockDeleter();
    relayDeletionStep(image, "Deleting Image Leaves");
    uint32_t capacity = p.BlockSize;
    if (counter && total) {
        for (uint32_t i = 1; i < capacity; ++i)
            relayProgressPercent(image, static_cast<int16_t>(++*counter * 100 / total));
    }
    // Only the blocks this process holds a view of have anything to drop:
    // the cache is walked, not the slot's whole capacity.
    std::vector<MM_HANDLE> cached;
    s.cache.forEach([&](CacheNode& n) {
        if (slotOf(n.blockHandle) == slot && blockOf(n.blockHandle) != 0)
            cached.push_back(n.blockHandle);
    });
    for (MM_HANDLE h : cached) {
        MM_DESCRIPTOR_BLOCK d{};
        if (!getDescriptor(h, &d) || d.BlockSize == 0)
            continue;
        if (CacheNode* n = s.cache.get(h, false)) {
            // A view that may outlive its block is left to the freeing of
            // the slot, which keeps it once the image is surely gone.
            if (recyclableView(*n)) {
                s.cache.release(n);
                continue;
            }
            n->locks = 0;
            n->dirty = 0;
            s.cache.evict(n);
            s.cache.release(n);
        }
    }
    relayDeletionStep(image, "Delete Image Leaves Complete");
    if (deleter)
        unlockDeleter();
    return capacity;
}

bool freeImage(MM_IMAGE_HANDLE image, uint64_t total, uint64_t* counter) {
    // An allocation thread still making its leaves ends at its next leaf.
    stopAllocation(image);
    deleteImageLeaves(image, total, counter);
    return MM_Free(image) != 0;
}

void sweepAll() {
    bool deleter = lockDeleter();
    while (store().cache.sweepOne()) {
    }
    if (deleter)
        unlockDeleter();
}

} // namespace imagestore
