// Deleting every image of the store but the default image, and removing
// the folders earlier deletions left behind.
#include "image_deletion.h"
#include "store_trace.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace imagestore {

namespace {

constexpr const char* kDeleteAllNoExclusiveAccess =
    "Image Deletion Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

// Whether some slot is held, and every held slot only by the allocation
// thread of its new image in this process: that hold is waited out.
bool onlyAllocationHolds(uint32_t defaultSlot) {
    bool held = false;
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        if (slot == defaultSlot || slotLockCount(slotHandle(slot)) == 0)
            continue;
        if (!heldByItsAllocation(slotHandle(slot)))
            return false;
        held = true;
    }
    return held;
}

// A block some process holds locked would be freed from under it.
bool anyLockHeld(uint32_t defaultSlot) {
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        if (slot == defaultSlot)
            continue;
        if (uint32_t count = slotLockCount(slotHandle(slot))) {
            STORE_TRACE(0,
                        "MM_DeleteAllImages() Delete Handle (%x) failed, lock count non zero %d\n",
                        slotHandle(slot), int(count));
            return true;
        }
    }
    return false;
}

void dropBlock(MM_HANDLE handle) {
    Store& s = store();
    MM_DESCRIPTOR_BLOCK d{};
    if (!getDescriptor(handle, &d) || d.BlockSize == 0 || d.Owner == 0)
        return;
    if (CacheNode* n = s.cache.get(handle, false)) {
        n->locks = 0;
        n->dirty = 0;
        s.cache.evict(n);
        s.cache.release(n);
    }
    // Without a store folder the block's file is all there is of it.
    if (!s.diskStore && d.FileReference == 0)
        unlink(blockFilePath(handle).c_str());
    d.FileReference = d.FileOffset = d.BlockSize = d.Owner = 0;
    setDescriptor(handle, d);
}

void emptySlot(uint32_t slot, uint64_t total, uint64_t& counter) {
    MM_HANDLE image = slotHandle(slot);
    relayDeletionStep(image, "Deleting Image Leaves");
    stopAllocation(image);
    uint32_t capacity = slotCapacity(image);
    for (uint32_t i = 0; i < capacity; ++i) {
        ++counter;
        if (total)
            relayProgressPercent(image, static_cast<int16_t>(counter * 100 / total));
        dropBlock(image | i);
    }
    if (store().diskStore)
        deleteDirectory(imageFolderPath(slot));
    MM_DESCRIPTOR_BLOCK p{};
    if (getDescriptor(slot, &p)) {
        p.FileOffset = p.BlockSize = p.Owner = 0;
        setDescriptor(slot, p);
    }
}

// The first folder per slot named "DeletedImage<slot>_..." in the store folder.
std::map<uint32_t, std::string> leftoverFolders() {
    std::map<uint32_t, std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(store().folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() < 17 || name.compare(0, 12, "DeletedImage") != 0 || name[16] != '_' ||
            !std::all_of(name.begin() + 12, name.begin() + 16, ::isdigit) || !e.is_directory(ec))
            continue;
        uint32_t slot = static_cast<uint32_t>(std::stoul(name.substr(12, 4)));
        found.emplace(slot, e.path().string());
    }
    return found;
}

void removeLeftovers() {
    // This process's own deletion threads finish first, so that no two
    // removals work on one folder.
    waitForFolderDeletions();
    std::map<uint32_t, std::string> leftovers = leftoverFolders();
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        auto it = leftovers.find(slot);
        if (it == leftovers.end())
            STORE_TRACE(1, "*** DeleteDirectory() INVALID_HANDLE_VALUE\n");
        else
            deleteDirectory(it->second);
    }
}

// Every image but the default goes, nothing being held; under both locks.
int32_t deleteAllUnlocked(MM_DISK_INFO* h, uint32_t defaultSlot) {
    Store& s = store();
    relayProgressPercent(0, 0);
    relayProgressText(0, "Deleting All Images");
    bool deleter = lockDeleter();
    uint64_t total = 0;
    for (uint32_t slot = 1; slot < kSlots; ++slot)
        if (slot != defaultSlot)
            total += slotCapacity(slotHandle(slot));
    uint64_t counter = 0;
    for (uint32_t slot = 1; slot < kSlots; ++slot) {
        MM_HANDLE image = slotHandle(slot);
        relayProgressPercent(image, static_cast<int16_t>(slot * 100 / kSlots));
        if (int32_t listed = MM_IsValidImageHandle(image)) {
            char text[300];
            std::snprintf(text, sizeof text, "Deleting Image %.255s\r\n",
                          getImageName(static_cast<uint32_t>(listed - 1)));
            setDeletionText(text);
            relayProgressText(image, deletionText());
        }
        if (slot != defaultSlot)
            emptySlot(slot, total, counter);
    }
    if (s.diskStore)
        removeLeftovers();
    for (uint32_t i = kSlots; i-- > 0;)
        clearListEntry(i);
    reloadDescriptors();
    relayProgressPercent(0, 100);
    relayProgressText(0, "Delete All Images Complete");
    if (deleter)
        unlockDeleter();
    h->Images = 0;
    sweepAll();
    flushTables();
    notifyChange();
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_DeleteAllImages(void) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        for (int wait = 0;; ++wait) {
            pauseBeforeRetry(wait);
            DeletionLocks locks(kDeleteAllNoExclusiveAccess);
            if (!locks)
                return 0;
            const uint32_t defaultSlot = slotOf(store().defaultImage);
            if (wait < kAllocationHoldWaits && onlyAllocationHolds(defaultSlot))
                continue;
            if (anyLockHeld(defaultSlot)) {
                store().lastError = 1;
                return 0;
            }
            return deleteAllUnlocked(locks.header(), defaultSlot);
        }
    });
}
