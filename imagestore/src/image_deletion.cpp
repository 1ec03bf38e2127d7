// Deleting one image: the refusals, the question about the views that show
// it and their deletion, its removal from the list, and the freeing of its
// blocks and slot.
#include "image_deletion.h"
#include "store_trace.h"
#include "views.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace imagestore {

namespace {

constexpr const char* kDeletionNoExclusiveAccess =
    "Image Allocation Error!\n\nCould not gain exclusive access to Image Disk\nOther process has "
    "exclusive lock to the disk.";

std::string nameAt(uint32_t position) {
    return std::string(getImageName(position), strnlen(getImageName(position), 255));
}

bool showsImage(MM_IMAGE_HANDLE view, MM_IMAGE_HANDLE image) {
    return view != 0 && view != image && isViewImage(view) && dependsOnImage(view, image);
}

// Asks about the image's views and deletes them. False when the deletion
// must stop: the user's No, or a view that could not be deleted (it would
// be left showing a freed slot).
bool deleteDependants(MM_IMAGE_HANDLE image, const std::string& name, bool userAsked) {
    MM_DISK_INFO* h = store().header;
    const std::string warning = dependantsWarning(name.c_str());
    const int32_t images = static_cast<int32_t>(std::min<uint32_t>(h->Images, kSlots));
    std::string question;
    for (int32_t n = images - 1; n >= 0; --n) {
        relayDeletionStep(image, "Checking for Dependant Selectors %d of %d", images - n, images);
        if (showsImage(getImageHandle(n), image)) {
            question = warning + "\n" + nameAt(n) + "\n\nOK To Delete";
            break;
        }
    }
    if (question.empty())
        return true;
    if (promptState() != 0 && yesNoMsg(question.c_str()) == 0) {
        promptAgain();
        return false;
    }
    promptAgain();
    const std::string ownText = deletionText();
    bool all = true;
    for (int32_t n = images - 1; n >= 0; --n) {
        relayDeletionStep(image, "Deleting Dependant Selectors %d of %d", images - n, images);
        MM_IMAGE_HANDLE view = getImageHandle(n);
        if (showsImage(view, image) && !deleteImage(view, userAsked))
            all = false;
    }
    setDeletionText(ownText.c_str());
    return all;
}

// The deletion of an image nobody holds, listed at `listed`, under both locks.
int32_t deleteUnlockedImage(MM_IMAGE_HANDLE image, int32_t listed, bool userAsked) {
    const uint64_t total = slotCapacity(image);
    const std::string name = nameAt(static_cast<uint32_t>(listed - 1));
    relayProgressPercent(0, 0);
    char text[300];
    std::snprintf(text, sizeof text, "Deleting Image %s\r\n", name.c_str());
    setDeletionText(text);
    relayProgressText(image, deletionText());

    if (MM_GetStatus(image) == MM_IMAGE_LOCKED && MM_GetHeaderFlag(image) == 0) {
        store().lastError = 1;
        return 0;
    }
    if (!isViewImage(image) && !deleteDependants(image, name, userAsked))
        return 0;
    if (userAsked && confirmDeleteSwitch()) {
        std::string question = "OK To Delete " + name;
        if (yesNoMsg(question.c_str()) == 0)
            return 0;
    }
    int32_t at = imagePosition(image);
    if (at < 0)
        return 0;
    // A slot that could not be freed (a lock taken while the user was asked,
    // say) keeps its image listed, so that a later deletion can free it.
    char listedName[256];
    std::memcpy(listedName, getImageName(static_cast<uint32_t>(at)), sizeof listedName);
    removeListEntry(static_cast<uint32_t>(at));
    uint64_t counter = 0;
    bool freed = freeImage(image, total, &counter);
    if (!freed)
        restoreListEntry(static_cast<uint32_t>(at), image, listedName);
    setDeletionText("");
    relayProgressText(image, deletionText());
    flushTables();
    notifyChange();
    return freed ? 1 : 0;
}

} // namespace

bool heldByItsAllocation(MM_IMAGE_HANDLE image) {
    return image != 0 && !onAllocationThread() && slotLockCount(image) != 0 &&
           allocationRunning(image, nullptr);
}

void pauseBeforeRetry(int attempt) {
    if (attempt > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int32_t deleteImage(MM_IMAGE_HANDLE image, bool userAsked) {
    // Only the holds of others refuse the deletion.
    for (int wait = 0;; ++wait) {
        pauseBeforeRetry(wait);
        DeletionLocks locks(kDeletionNoExclusiveAccess);
        if (!locks)
            return 0;
        MM_DISK_INFO* h = locks.header();
        const int32_t listed = MM_IsValidImageHandle(image);
        if (listed == 0 || h->Images == 0)
            return 0;
        if (uint32_t count = slotLockCount(image)) {
            if (wait < kAllocationHoldWaits && heldByItsAllocation(image))
                continue;
            STORE_TRACE(0, "MM_DeleteImage() Delete Handle (%x) failed, lock count non zero %d\n",
                        image, int(count));
            return 0;
        }
        return deleteUnlockedImage(image, listed, userAsked);
    }
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_DeleteImage(MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(0, [&] { return deleteImage(image, true); });
}
