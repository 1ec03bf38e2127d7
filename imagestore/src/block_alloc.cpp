// Allocation and freeing of blocks and slots.
#include "image_access.h"
#include "store.h"
#include "store_trace.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace imagestore {

// A table file left over from a crash is removed (or replaced by a spare
// table's) before the slot is taken.
bool takeSlot(uint32_t slot, uint32_t capacity) {
    MM_DESCRIPTOR_BLOCK p{};
    if (!getDescriptor(slot, &p) || p.BlockSize != 0)
        return false;
    if (!takeSpareTableFor(slot, capacity, p.Generation + 1))
        unlink(slotTablePath(slot).c_str());
    MM_DESCRIPTOR_BLOCK taken{};
    taken.BlockSize = capacity;
    taken.Generation = p.Generation + 1;
    setDescriptor(slot, taken);
    MM_DESCRIPTOR_BLOCK block0{};
    if (!getDescriptor(slotHandle(slot), &block0) || block0.BlockSize != 0) {
        STORE_ASSERT(0 == block0.BlockSize);
        taken.BlockSize = 0;
        setDescriptor(slot, taken);
        reloadDescriptors();
        return false;
    }
    return true;
}

void dropCachedSlot(uint32_t slot, bool recycle, std::vector<MM_HANDLE>* kept) {
    if (store().cache.nodesOfSlot(slot) == 0)
        return;
    store().cache.forEach([&](CacheNode& n) {
        if (slotOf(n.blockHandle) == slot && n.locks == 0) {
            CacheNode* node = store().cache.get(n.blockHandle, false);
            if (node) {
                node->dirty = 0;
                if (recycle && recycleView(*node) && kept)
                    kept->push_back(node->blockHandle);
                store().cache.evict(node);
                store().cache.release(node);
            }
        }
    });
}

namespace {

uint32_t findSlot(uint32_t first, uint32_t capacity) {
    for (uint32_t slot = first; slot < kSlots; ++slot) {
        if (takeSlot(slot, capacity))
            return slot;
    }
    for (uint32_t slot = 2; slot < first && slot < kSlots; ++slot) {
        if (takeSlot(slot, capacity))
            return slot;
    }
    return 0;
}

void writeNewBlock(MM_HANDLE h, uint32_t size, uint32_t owner) {
    MM_DESCRIPTOR_BLOCK d{};
    getDescriptor(h, &d);
    MM_DESCRIPTOR_BLOCK n{};
    n.FileOffset = MM_NEW_BLOCK_MARK;
    n.BlockSize = size;
    n.Owner = owner;
    n.Generation = d.Generation + 1;
    setDescriptor(h, n);
}

// Removes the files of the blocks of a slot being freed in the store
// without folder, or keeps them for new blocks; `kept` lists blocks whose
// files were kept already. The slot's table is read in place, under the
// volume lock its freeing holds.
void removeBlockFiles(MM_IMAGE_HANDLE image, uint32_t capacity,
                      const std::vector<MM_HANDLE>& kept) {
    const MM_DESCRIPTOR_BLOCK* table = descriptorEntry(image);
    if (!table)
        return;
    std::vector<std::pair<MM_HANDLE, MM_DESCRIPTOR_BLOCK>> blocks;
    for (uint32_t i = 1; i < capacity; ++i) {
        if (table[i].BlockSize != 0 && table[i].FileReference == 0 &&
            std::find(kept.begin(), kept.end(), image | i) == kept.end())
            blocks.emplace_back(image | i, table[i]);
    }
    for (const auto& [handle, d] : blocks) {
        if (!recycleUnmappedBlock(handle, d))
            unlink(blockFilePath(handle).c_str());
    }
}

bool removeFile(const std::string& path) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (unlink(path.c_str()) == 0 || errno == ENOENT)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

MM_IMAGE_HANDLE allocImageHeader(uint32_t size, uint32_t tag, uint32_t leaves) {
    if (leaves > MM_BLOCK_MASK - kExtraCapacity)
        return 0;
    MM_IMAGE_HANDLE image = 0;
    {
        VolumeGuard v;
        if (!v)
            return 0;
        MM_DISK_INFO* h = v.header();
        uint32_t first = h->LastHandle < (1u << MM_SLOT_SHIFT) ? 2 : slotOf(h->LastHandle) + 1;
        uint32_t slot = findSlot(first, leaves + kExtraCapacity);
        if (slot == 0)
            return 0;
        image = slotHandle(slot);
        dropCachedSlot(slot);
        writeNewBlock(image, size, tag);
        h->LastHandle = image;
    }
    if (store().diskStore)
        createFoldersAlong(blockFilePath(image));
    // The first lock maps the header; it is taken and given back in one
    // hold of the store, so that a deletion never counts it.
    VolumeGuard v;
    if (!v || !MM_Lock(image, 0)) {
        MM_Free(image);
        return 0;
    }
    MM_Unlock(image, MM_UNLOCK_READ);
    return image;
}

MM_HANDLE allocExtendedBlock(uint32_t size) {
    if (size == 0) {
        STORE_TRACE(1, "MM_AllocNewLeaf() block size = 0\n");
        return 0;
    }
    VolumeGuard v;
    if (!v)
        return 0;
    uint32_t slot = findSlot(2, kExtendedCapacity);
    if (slot == 0)
        return 0;
    MM_HANDLE h = slotHandle(slot);
    dropCachedSlot(slot);
    writeNewBlock(h, size, MM_EXTENDED_TAG);
    v.header()->LastHandle = h;
    return h;
}

void freeSlot(uint32_t slot) {
    MM_DESCRIPTOR_BLOCK p{};
    STORE_ASSERT(getDescriptor(slot, &p));
    p.FileOffset = 0;
    p.BlockSize = 0;
    p.Owner = 0;
    setDescriptor(slot, p);
    releaseSlotTable(slot);
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_HANDLE MM_AllocNewLeaf(uint32_t size, MM_IMAGE_HANDLE owner) {
    return guarded<MM_HANDLE>(0, [&]() -> MM_HANDLE {
        if (size == 0) {
            STORE_TRACE(1, "MM_AllocNewLeaf() block size = 0\n");
            return 0;
        }
        VolumeGuard v;
        if (!v)
            return 0;
        uint32_t slot = slotOf(owner);
        MM_DESCRIPTOR_BLOCK p{};
        if (slot < 2 || blockOf(owner) != 0 || !getDescriptor(slot, &p) || p.BlockSize == 0)
            return 0;
        uint32_t capacity = p.BlockSize;
        uint32_t index = p.FileOffset; // LastBlock
        for (uint32_t tries = 0; tries < capacity; ++tries) {
            index = index + 1 >= capacity ? 1 : index + 1;
            MM_DESCRIPTOR_BLOCK d{};
            if (getDescriptor(owner | index, &d) && d.BlockSize == 0) {
                MM_HANDLE h = owner | index;
                if (CacheNode* n = store().cache.get(h, false)) {
                    n->dirty = 0;
                    store().cache.evict(n);
                    store().cache.release(n);
                }
                writeNewBlock(h, size, owner);
                p.FileOffset = index;
                setDescriptor(slot, p);
                return h;
            }
        }
        return 0;
    });
}

extern "C" IMAGESTORE_API MM_HANDLE MM_Alloc(uint32_t size, uint32_t owner) {
    return guarded<MM_HANDLE>(0, [&]() -> MM_HANDLE {
        if (owner == MM_EXTENDED_TAG)
            return allocExtendedBlock(size);
        MM_HANDLE h = MM_AllocNewLeaf(size, owner);
        if (!h)
            return 0;
        // In the store without folder the backing is a file in memory and
        // nothing is written back: the file is made without the view a lock
        // would map, which most new blocks (leaves written whole) never use,
        // and without its space, which its bytes written whole or its first
        // view take outside the store's lock that its making holds. The
        // allocation thread takes a leaf's space ahead of the reader that
        // fills it, once it has let the store go. A block for which a view
        // of a freed block of its size is kept stays new instead, so that
        // its first use takes that view, its pages there already: a lock
        // zeroed, bytes written whole through the file as it is.
        bool recycled = false;
        if (!store().diskStore) {
            VolumeGuard v;
            recycled = v && hasRecycledView(size);
        }
        if (recycled)
            return h;
        if (!store().diskStore) {
            if (!createBlockBacking(h)) {
                MM_Free(h);
                return 0;
            }
            if (onAllocationThread())
                reserveAfterMaking(h);
            return h;
        }
        // As the header's first lock: one hold of the store.
        VolumeGuard v;
        if (!v || !lockBlock(h, false)) {
            MM_Free(h);
            return 0;
        }
        MM_Unlock(h, MM_UNLOCK_READ);
        return h;
    });
}

extern "C" IMAGESTORE_API MM_HANDLE MM_ReAlloc(MM_HANDLE, uint32_t) {
    STORE_TRACE(1, "*** MM_ReAlloc() not implemented\n");
    return 0;
}

extern "C" IMAGESTORE_API int32_t MM_Free(MM_HANDLE handle) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (handle == 0)
            return 0;
        VolumeGuard v;
        if (!v)
            return 0;
        Store& s = store();
        uint32_t slot = slotOf(handle);
        MM_DESCRIPTOR_BLOCK d{}, p{};
        if (slot < 2 || !getDescriptor(handle, &d) || d.BlockSize == 0 || !getDescriptor(slot, &p))
            return 0;
        bool block0 = blockOf(handle) == 0;
        // Locks of processes that ended without unlocking do not count.
        if (block0 && p.Owner != 0 && reclaimDeadLocks() != 0)
            getDescriptor(slot, &p);
        if (block0 && p.Owner != 0) {
            STORE_TRACE(1, "MM_Free() Delete Handle (%x) failed\n", handle);
            return 0;
        }
        bool deleter = lockDeleter();
        std::optional<KeptFileNames> names;
        if (block0)
            names.emplace(slot);
        bool fileKept = false;
        if (CacheNode* n = s.cache.get(handle, false)) {
            // Locks this process still holds on the block end with it, so
            // the slot's count does not stay raised for ever.
            if (n->locks > 0 && !block0) {
                p.Owner -= std::min(p.Owner, n->locks.load());
                setDescriptor(slot, p);
                ledgerUnlocked(slot, p.Generation, n->locks);
            }
            n->locks = 0;
            n->dirty = 0;
            fileKept = recycleView(*n);
            s.cache.evict(n);
            s.cache.release(n);
        }
        // The blocks whose files were kept for new blocks under other names:
        // nothing of theirs is left to remove.
        std::vector<MM_HANDLE> kept;
        if (block0)
            dropCachedSlot(slot, true, &kept);
        if (d.FileReference == 0) {
            if (!s.diskStore) {
                if (block0)
                    removeBlockFiles(handle, p.BlockSize, kept);
                if (!fileKept)
                    unlink(blockFilePath(handle).c_str());
            } else if (!block0) {
                removeFile(blockFilePath(handle));
            } else {
                // The counter is this process's own: a folder of the name
                // may be left by another process or by a run that ended
                // before its deletion did, and the next number is taken.
                std::string target;
                int rc = -1;
                for (int attempt = 0; attempt < 100 && rc != 0; ++attempt) {
                    char deleted[64];
                    std::snprintf(deleted, sizeof deleted, "DeletedImage%04u_%04u", slot,
                                  ++s.deletedFolderCounter % 10000);
                    target = s.folder + deleted;
                    rc = std::rename(imageFolderPath(slot).c_str(), target.c_str());
                    if (rc != 0 && errno != EEXIST && errno != ENOTEMPTY)
                        break;
                }
                if (rc == 0)
                    fireDeleteImageLeavesThread(target);
                else
                    STORE_TRACE(0, "rename Failed. Status %d   %d\n", rc, errno);
            }
        }
        d.FileReference = d.FileOffset = d.BlockSize = d.Owner = 0;
        setDescriptor(handle, d);
        if (block0)
            freeSlot(slot);
        if (deleter)
            unlockDeleter();
        return 1;
    });
}
