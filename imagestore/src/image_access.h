// Scoped access to an image's header and to the store's blocks, and the
// internal operations the image units share.
#pragma once

#include "imagestore/imagestore.h"
#include "store.h"

#include <cstdint>
#include <functional>

namespace imagestore {

// How a lock maps a view's pages: all at its first lock, as MM_Lock does,
// or each as it is touched, for a lock that reads or writes one record of a
// 64 KB index block (mapping its sixteen pages, and unmapping them when the
// image goes, costs a small image more than the rest of its leaf lookups).
enum class ViewPages { All, AsTouched };

// Whether an access holds the store (the volume) from its lock to its
// unlock. A deletion refuses while any lock on its image's blocks is
// counted: a brief access (a header field, a leaf record, a table) holds the
// volume throughout, so that a deletion in another thread comes wholly
// before or after it and never counts it, however long the reading thread is
// kept from running between its lock and its unlock. A copy of a whole
// leaf's pixels holds only its locks, so that the other threads' store calls
// go on meanwhile.
enum class StoreHold { Volume, LockOnly };

// The store held through a call made of several store steps (taken only
// with `take`): the steps' own holds then only count (the mutexes are
// recursive for their owner), and files written meanwhile are synchronised
// once the store is given back, as after a single block's unlock.
class CallHold {
public:
    explicit CallHold(bool take = true) : volume_(take ? lockVolume() : nullptr) {}
    ~CallHold() {
        if (volume_) {
            unlockVolume(volume_);
            syncWrittenOutWhenDue();
        }
    }
    CallHold(const CallHold&) = delete;
    CallHold& operator=(const CallHold&) = delete;
    explicit operator bool() const { return volume_ != nullptr; }

private:
    MM_DISK_INFO* volume_;
};

// One lock of a block, unlocked with the chosen mode when the scope ends.
class BlockAccess {
public:
    explicit BlockAccess(MM_HANDLE handle, int32_t mode = MM_UNLOCK_READ,
                         ViewPages pages = ViewPages::All, StoreHold hold = StoreHold::Volume)
        : hold_(hold == StoreHold::Volume && handle != 0), handle_(handle), mode_(mode) {
        if (handle == 0 || (hold == StoreHold::Volume && !hold_))
            return;
        // Held throughout, the access needs no lock of its own on a block
        // mapped already: most accesses are a header field or one record.
        if (hold_)
            data_ = static_cast<uint8_t*>(
                beginBriefAccess(handle, pages == ViewPages::All, &generation_));
        brief_ = data_ != nullptr;
        if (!brief_)
            data_ = pages == ViewPages::All ? static_cast<uint8_t*>(MM_Lock(handle, 0))
                                            : static_cast<uint8_t*>(lockBlock(handle, false));
    }
    ~BlockAccess() {
        if (brief_)
            endBriefAccess(handle_, generation_, mode_);
        else if (data_)
            MM_Unlock(handle_, mode_);
        // The store is given back (hold_, destroyed after this body) once
        // the block is.
    }
    BlockAccess(const BlockAccess&) = delete;
    BlockAccess& operator=(const BlockAccess&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    uint8_t* data() const { return data_; }
    template <class T> T* as() const { return reinterpret_cast<T*>(data_); }
    void setMode(int32_t mode) { mode_ = mode; }

private:
    CallHold hold_;
    MM_HANDLE handle_;
    int32_t mode_;
    uint8_t* data_ = nullptr;
    bool brief_ = false;
    uint32_t generation_ = 0;
};

// One lock of an image's header block.
class HeaderAccess : public BlockAccess {
public:
    explicit HeaderAccess(MM_IMAGE_HANDLE image, int32_t mode = MM_UNLOCK_READ)
        : BlockAccess(image, mode) {}
    MM_IMAGE_HEADER* operator->() const { return as<MM_IMAGE_HEADER>(); }
    MM_IMAGE_HEADER& operator*() const { return *as<MM_IMAGE_HEADER>(); }
};

// Puts a new block of `size` bytes in place of `old`: the block is made and
// filled first, then the header is made to name it (`install`), and only
// then is the old block freed, so a failure at any step leaves the image
// with its old block (block_replace.cpp).
bool replaceBlock(MM_IMAGE_HANDLE image, MM_HANDLE old, uint32_t size,
                  const std::function<void(uint8_t*)>& fill,
                  const std::function<bool(MM_HANDLE)>& install);

// --- pixel types (pixel_types.cpp) ---
uint32_t bytesPerPixel(int32_t type);
// Whether the type is one of the four with three colour channels (24- and
// 32-bit colour in either order).
bool isColourType(int32_t type);

// --- leaves (leaf_index.cpp) ---
// Reads or writes one leaf record of a root; false when a block is missing.
bool readLeafRecord(MM_HANDLE root, uint32_t index, MM_LEAF_RECORD* out);
// Runs `change` on the record in one lock of its index block, which is
// unlocked as modified when `change` returns true.
bool changeLeafRecord(MM_HANDLE root, uint32_t index,
                      const std::function<bool(MM_LEAF_RECORD&)>& change);
// Leaf n's block, allocated (with its stamp) when the record has none yet.
MM_HANDLE makeLeafIfMissing(MM_HANDLE root, uint32_t n, const MM_VECTOR& position, uint32_t bytes,
                            MM_IMAGE_HANDLE image, bool* made);
bool leafSizesValid(const MM_VECTOR& sizes);
// A block that exists and belongs to the image of its slot.
bool isLeafBlock(MM_HANDLE handle);
// Places the leaves of a single-file image inside its header's file.
bool placeSingleFileLeaves(MM_IMAGE_HANDLE image);

// --- the allocation thread (leaf_alloc_thread.cpp) ---
bool fireLeafThread(MM_IMAGE_HANDLE image, const MM_VECTOR& sizes, uint32_t bytesPerPixel,
                    bool singleFile);
void clearAllocationStop(MM_HANDLE handle);
void stopAllocation(MM_HANDLE handle);
bool isAllocationStopped(MM_HANDLE handle);
// True while an allocation thread of this process makes the image's
// leaves; *leafBytes receives the size of each leaf, *singleFile whether
// the thread places them inside the image's file.
bool allocationRunning(MM_IMAGE_HANDLE image, uint32_t* leafBytes, bool* singleFile = nullptr);
// Allocation threads of this process that have not ended yet.
int allocationThreadsAlive();
// True on an allocation thread (which may hold the store while it calls).
bool onAllocationThread();
// Called by the allocation walk after each leaf, without the store's lock.
void leafAllocated(MM_IMAGE_HANDLE image);
// On the allocation thread: the block just made, whose space the thread
// takes once the store's lock is released (leafAllocated).
void reserveAfterMaking(MM_HANDLE block);
// The pause after each allocated leaf (1 ms); tests pace the thread here.
extern void (*leafAllocationPause)();
bool singleFileMode();

// --- the image list (image_list.cpp) ---
// The following five run under the volume lock.
// Takes the entry out of the list: the entries behind it move up, Images
// becomes the new length.
void removeListEntry(uint32_t position);
// Puts an entry taken out back at its position (the list's end at most):
// the entries from there on move one place back, Images grows by one.
// `name` is a name table entry (256 bytes, not always terminated).
void restoreListEntry(uint32_t position, MM_IMAGE_HANDLE image, const char* name);
// Clears the entry (handle and name) and leaves the gap.
void clearListEntry(uint32_t position);
// Moves the non-empty entries among the first `length` up in order; Images
// becomes their number.
void closeListGaps(uint32_t length);
// Position of the handle among the first `length` entries, -1 when absent.
int32_t listPosition(MM_IMAGE_HANDLE image, uint32_t length);
// Takes a listed image out of the list (under its own volume lock); false
// when it is not listed. Nothing is freed.
bool unlistImage(MM_IMAGE_HANDLE image);
// Position of a listed image, -1 when it is not listed.
int32_t imagePosition(MM_IMAGE_HANDLE image);

// --- creation (nd_image_create.cpp) ---
int32_t nextImageCounter();

// --- channels (channel_dim.cpp, luts_maps.cpp) ---
uint32_t channelCount(MM_IMAGE_HANDLE image);
uint32_t channelOf(MM_IMAGE_HANDLE image, const MM_VECTOR& position);
MM_VECTOR zeroVector();
MM_HANDLE defaultImage();

} // namespace imagestore
