// The image list exports: positions, handles and names of listed images,
// newest first; the list moves deletions make; and the exports older hosts
// call for their acquisition list and image checks.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

// Position of the image in the list, or -1 (under the volume lock).
int32_t findPosition(const MM_DISK_INFO* h, MM_IMAGE_HANDLE image) {
    for (uint32_t i = 0; i < h->Images && i < kSlots; ++i) {
        if (getImageHandle(i) == image)
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

// Moves the later entries up by one and clears the last place. With 4 images and position 1,
// entries 2 and 3 go to 1 and 2, place 3 is cleared and Images becomes 3. The position must be
// that of a listed entry, and the caller holds the volume lock, as unlistImage does.
void removeListEntry(uint32_t position) {
    MM_DISK_INFO* h = store().header;
    uint32_t count = std::min<uint32_t>(h->Images, kSlots);
    uint32_t at = position;
    while (at + 1 < count && getImageHandle(at + 1) != 0) {
        moveImageHandle(at + 1, at);
        moveImageName(at + 1, at);
        ++at;
    }
    setImageHandle(at, 0);
    setImageName(at, "");
    h->Images = at;
}

void restoreListEntry(uint32_t position, MM_IMAGE_HANDLE image, const char* name) {
    MM_DISK_INFO* h = store().header;
    // One place is kept free for the shift, so a full list loses its last entry. A position past
    // the end appends.
    const uint32_t count = std::min<uint32_t>(h->Images, kSlots - 1);
    const uint32_t at = std::min(position, count);
    // Runs from the end down, so each entry is copied before its place is overwritten.
    for (uint32_t i = count; i > at; --i) {
        moveImageHandle(i - 1, i);
        moveImageName(i - 1, i);
    }
    setImageHandle(at, image);
    setImageName(at, name);
    h->Images = count + 1;
}

// Leaves a hole and does not change Images. The shift in removeListEntry stops at a hole, so
// closeListGaps should run before it.
void clearListEntry(uint32_t position) {
    setImageHandle(position, 0);
    setImageName(position, "");
}

void closeListGaps(uint32_t length) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < length && i < kSlots; ++i) {
        if (getImageHandle(i) == 0)
            continue;
        if (i != kept) {
            moveImageHandle(i, kept);
            moveImageName(i, kept);
        }
        ++kept;
    }
    // Moved entries left their old copies here. Handles 7, 0, 9, 0 become 7, 9, 0, 0 with Images
    // 2.
    for (uint32_t i = kept; i < length && i < kSlots; ++i)
        clearListEntry(i);
    store().header->Images = kept;
}

bool unlistImage(MM_IMAGE_HANDLE image) {
    VolumeGuard v;
    int32_t at = v ? listPosition(image, v.header()->Images) : -1;
    if (at < 0)
        return false;
    removeListEntry(static_cast<uint32_t>(at));
    return true;
}

// Handle 0 marks an empty place, so it is answered with -1 without a scan.
int32_t listPosition(MM_IMAGE_HANDLE image, uint32_t length) {
    for (uint32_t i = 0; image != 0 && i < length && i < kSlots; ++i) {
        if (getImageHandle(i) == image)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The position holds only as long as the list is unchanged; callers that go on to use it keep
// their own VolumeGuard around both steps.
int32_t imagePosition(MM_IMAGE_HANDLE image) {
    VolumeGuard v;
    return v ? findPosition(v.header(), image) : -1;
}

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_GetImageHandle(uint32_t position) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        VolumeGuard v;
        if (!v || position >= v.header()->Images)
            return 0;
        return getImageHandle(position);
    });
}

extern "C" IMAGESTORE_API int32_t MM_SetImageHandle(uint32_t position, MM_IMAGE_HANDLE image) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        VolumeGuard v;
        // Checked against Slots, not Images, so a place behind the list's end can be written;
        // Images stays as it is.
        if (!v || position >= v.header()->Slots)
            return 0;
        return setImageHandle(position, image) ? 1 : 0;
    });
}

extern "C" IMAGESTORE_API const char* MM_GetImageName(uint32_t position) {
    return guarded<const char*>(nullptr, [&]() -> const char* {
        VolumeGuard v;
        if (!v)
            return nullptr;
        // The pointer leads into the name table itself, so its text changes when another entry
        // takes this position.
        return getImageName(position);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AddImage(MM_IMAGE_HANDLE image, const char* name) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        VolumeGuard v;
        if (!v)
            return 0;
        // The shift below needs a free last place. It also keeps `last` below kSlots, so moving
        // entry last - 1 to `last` stays inside the table.
        if (getImageHandle(kSlots - 1) != 0)
            return 0;
        uint32_t last = 0;
        while (last < kSlots && getImageHandle(last) != 0)
            ++last;
        for (uint32_t i = last; i > 0; --i) {
            moveImageHandle(i - 1, i);
            moveImageName(i - 1, i);
        }
        setImageHandle(0, image);
        char entry[256] = {};
        if (name)
            std::memcpy(entry, name, strnlen(name, sizeof entry));
        // Copies all 256 bytes, so nothing of the name that moved to place 1 remains behind a
        // shorter one.
        std::memcpy(const_cast<char*>(getImageName(0)), entry, sizeof entry);
        v.header()->Images = last + 1;
        return 1;
    });
}

// The acquisition image list of older hosts: always empty in this store, so
// hosts fall back to the image list.
extern "C" IMAGESTORE_API int32_t MM_IsValidGrabHandle(uint32_t) {
    return 0;
}
extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_GetGrabHandle(uint32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_AddGrabImage(uint32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_DeleteGrabImage(uint32_t) {
    return 0;
}

// Kept for older hosts: the store's tables need no check.
extern "C" IMAGESTORE_API int32_t MM_CheckAllImages(int32_t) {
    return 1;
}
extern "C" IMAGESTORE_API int32_t MM_CheckImage(int32_t, int32_t) {
    return 1;
}
