// The pieces the deletion exports share: the per-process deletion text and
// dependants prompt, the dropping of an image's cached blocks, and the
// search for the views that show an image.
#pragma once

#include "image_access.h"

#include <cstdint>
#include <string>

namespace imagestore {

// Drops this process's cached views of the image's blocks 1 and up (block 0
// is left to MM_Free). With a counter and a total, the percentage
// counter x 100 / total is relayed per block. Returns the slot's capacity,
// 0 for a handle that is no header handle.
uint32_t deleteImageLeaves(MM_IMAGE_HANDLE image, uint64_t total, uint64_t* counter);

// Whether to keep asking about dependants: asks once per process, at the
// first image found to have any.
int32_t promptAgain();
// 1: ask, then ask whether to ask again; 2: ask; 0: delete them silently.
int32_t promptState();
void setPromptState(int32_t state);

// The current "Deleting Image ..." text of this process.
const char* deletionText();
void setDeletionText(const char* text);
// Relays "<deletion text> : <step>", the step formatted as printf does.
void relayDeletionStep(MM_IMAGE_HANDLE image, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// "%s has dependant images which will also be deleted!" for the image.
std::string dependantsWarning(const char* name);
bool isViewImage(MM_IMAGE_HANDLE image);

// Under the volume lock: the slot's lock count (the sum over the running
// processes of their locks on the slot's blocks); 0 for a free slot.
uint32_t slotLockCount(MM_IMAGE_HANDLE image);
uint32_t slotCapacity(MM_IMAGE_HANDLE image);

// Holds the volume and the change lock for a change of the list; when the
// change lock is not had, the warning is shown and last error becomes 1.
class DeletionLocks {
public:
    explicit DeletionLocks(const char* warning);
    ~DeletionLocks();
    DeletionLocks(const DeletionLocks&) = delete;
    DeletionLocks& operator=(const DeletionLocks&) = delete;
    explicit operator bool() const { return header_ != nullptr; }
    MM_DISK_INFO* header() const { return header_; }

private:
    MM_DISK_INFO* header_ = nullptr;
};

// Stops the image's allocation thread, drops its cached blocks and frees its
// slot (in the disk store its folder goes to a deletion thread); under both
// locks, the image already out of the list.
bool freeImage(MM_IMAGE_HANDLE image, uint64_t total, uint64_t* counter);

// Runs the sweeper's write-back step until nothing is left to write.
void sweepAll();

// The allocation thread of a new image holds its header for moments while it
// adds leaves. Under the volume lock: true when the image's slot is held and
// its allocation thread in this process runs, so that a deletion waits the
// hold out (out of the locks, a millisecond at a time, at most
// kAllocationHoldWaits times) rather than failing. An allocation thread
// removing its own failed image may hold the store, so it never waits.
constexpr int kAllocationHoldWaits = 2000;
bool heldByItsAllocation(MM_IMAGE_HANDLE image);
// Waits a millisecond before every try but the first.
void pauseBeforeRetry(int attempt);

// The deletion behind MM_DeleteImage. `userAsked` is false where the store
// itself removes an image it could not finish: the confirm-delete question
// is then not asked.
int32_t deleteImage(MM_IMAGE_HANDLE image, bool userAsked);

} // namespace imagestore
