// Deleting several images in one change: views and stale entries first,
// then the other images with the views that show them, and the list closed
// up once at the end.
#include "image_deletion.h"
#include "store_trace.h"
#include "views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace imagestore {

namespace {

constexpr const char* kBatchDeletionNoExclusiveAccess =
    "Image Allocation Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

void announce(MM_IMAGE_HANDLE image, uint32_t position) {
    char text[300];
    std::snprintf(text, sizeof text, "Deleting Image %.255s\r\n", getImageName(position));
    setDeletionText(text);
    relayProgressText(image, deletionText());
}

// A lock held on any of the image's blocks keeps it: freeing it would take
// the blocks from under the holder, and MM_Free would refuse its slot.
bool lockedAway(MM_IMAGE_HANDLE image) {
    uint32_t count = slotLockCount(image);
    if (count != 0)
        STORE_TRACE(0, "MM_DeleteImages() Delete Handle (%x) failed, lock count non zero %d\n",
                    image, int(count));
    return count != 0;
}

bool batchViewShowsImage(MM_IMAGE_HANDLE view, MM_IMAGE_HANDLE image) {
    return view != 0 && view != image && isViewImage(view) && dependsOnImage(view, image);
}

// Clears the entry of a listed image and frees the image. An image whose
// slot cannot be freed (a lock taken while the user was asked, say) keeps
// its entry, so that a later deletion can free it; false then.
bool unlistAndFree(uint32_t at, MM_IMAGE_HANDLE image, uint64_t total, uint64_t* counter) {
    char name[256];
    std::memcpy(name, getImageName(at), sizeof name);
    clearListEntry(at);
    if (freeImage(image, total, counter))
        return true;
    setImageHandle(at, image);
    setImageName(at, name);
    return false;
}

struct Batch {
    uint32_t length; // of the list when the batch began
    uint64_t total;
    uint64_t counter = 0;
};

// Views, and entries whose image is gone, go at once; a handle not in the
// list is passed over. False leaves the entry for the second pass.
bool firstPass(Batch& b, MM_IMAGE_HANDLE& entry) {
    int32_t at = listPosition(entry, b.length);
    bool listed = MM_IsValidImageHandle(entry) != 0;
    if (listed && !isViewImage(entry))
        return false;
    if (at >= 0) {
        if (listed && lockedAway(entry))
            return true;
        announce(entry, static_cast<uint32_t>(at));
        if (!listed) {
            clearListEntry(static_cast<uint32_t>(at));
            freeImage(entry, b.total, &b.counter);
        } else if (!unlistAndFree(static_cast<uint32_t>(at), entry, b.total, &b.counter)) {
            return true;
        }
    }
    entry = 0;
    return true;
}

void secondPass(Batch& b, MM_IMAGE_HANDLE& entry) {
    const MM_IMAGE_HANDLE image = entry;
    int32_t at = listPosition(image, b.length);
    if (at < 0 || lockedAway(image))
        return;
    const int32_t length = static_cast<int32_t>(b.length);
    std::string name(getImageName(at), strnlen(getImageName(at), 255));
    relayProgressPercent(image, 0);
    announce(image, static_cast<uint32_t>(at));
    std::string question;
    for (int32_t n = length - 1; n >= 0; --n) {
        relayDeletionStep(image, "Checking for Dependant Selectors %d of %d", length - n, length);
        if (batchViewShowsImage(getImageHandle(n), image)) {
            question = dependantsWarning(name.c_str()) + "\n" +
                       std::string(getImageName(n), strnlen(getImageName(n), 255)) +
                       "\n\nOK To Delete";
            break;
        }
    }
    if (!question.empty()) {
        if (promptState() != 0 && yesNoMsg(question.c_str()) == 0) {
            promptAgain();
            return;
        }
        promptAgain();
        std::vector<uint32_t> views;
        for (int32_t n = length - 1; n >= 0; --n) {
            relayDeletionStep(image, "Deleting Dependant Selectors %d of %d", length - n, length);
            if (batchViewShowsImage(getImageHandle(n), image))
                views.push_back(static_cast<uint32_t>(n));
        }
        for (uint32_t n : views)
            if (lockedAway(getImageHandle(n)))
                return;
        for (uint32_t n : views)
            unlistAndFree(n, getImageHandle(n), 0, nullptr);
    }
    at = listPosition(image, b.length);
    if (at < 0)
        freeImage(image, b.total, &b.counter);
    else if (!unlistAndFree(static_cast<uint32_t>(at), image, b.total, &b.counter))
        return;
    entry = 0;
}

int32_t deleteImagesBatch(MM_IMAGE_HANDLE* images, int32_t count, MM_DISK_INFO* h) {
    Batch b{std::min<uint32_t>(h->Images, kSlots), 0};
    if (b.length == 0)
        return 0;
    relayProgressPercent(0, 0);
    relayProgressText(0, "Deleting Images");
    for (int32_t i = 0; i < count; ++i)
        if (images[i])
            b.total += slotCapacity(images[i]);
    std::vector<int32_t> later;
    for (int32_t i = 0; i < count; ++i)
        if (images[i] && !firstPass(b, images[i]))
            later.push_back(i);
    for (int32_t i : later)
        if (images[i] && MM_IsValidImageHandle(images[i]))
            secondPass(b, images[i]);
    closeListGaps(b.length);
    reloadDescriptors();
    relayProgressPercent(0, 100);
    relayProgressText(0, "Deleting Images Complete");
    sweepAll();
    flushTables();
    notifyChange();
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_DeleteImages(MM_IMAGE_HANDLE* images, int32_t count) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (!images || count <= 0)
            return 0;
        // An image of the batch that only its allocation thread holds is
        // waited for, as MM_DeleteImage waits; the holds of others leave
        // their image in the list.
        for (int wait = 0;; ++wait) {
            pauseBeforeRetry(wait);
            DeletionLocks locks(kBatchDeletionNoExclusiveAccess);
            if (!locks)
                return 0;
            if (wait < kAllocationHoldWaits &&
                std::any_of(images, images + count,
                            [](MM_IMAGE_HANDLE image) { return heldByItsAllocation(image); }))
                continue;
            return deleteImagesBatch(images, count, locks.header());
        }
    });
}
