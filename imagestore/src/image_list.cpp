// The image list exports: positions, handles and names of listed images,
// newest first.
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

bool unlistImage(MM_IMAGE_HANDLE image) {
    VolumeGuard v;
    if (!v || image == 0)
        return false;
    MM_DISK_INFO* h = v.header();
    int32_t at = findPosition(h, image);
    if (at < 0)
        return false;
    uint32_t count = std::min<uint32_t>(h->Images, kSlots);
    for (uint32_t i = static_cast<uint32_t>(at); i + 1 < count; ++i) {
        moveImageHandle(i + 1, i);
        moveImageName(i + 1, i);
    }
    setImageHandle(count - 1, 0);
    setImageName(count - 1, "");
    h->Images = count - 1;
    return true;
}

void discardImage(MM_IMAGE_HANDLE image) {
    if (image == 0)
        return;
    if (lockChange() == 0) {
        if (unlistImage(image))
            notifyChange();
        unlockChange();
    }
    MM_Free(image);
}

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
        return getImageName(position);
    });
}

extern "C" IMAGESTORE_API int32_t MM_AddImage(MM_IMAGE_HANDLE image, const char* name) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        VolumeGuard v;
        if (!v)
            return 0;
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
        std::memcpy(const_cast<char*>(getImageName(0)), entry, sizeof entry);
        v.header()->Images = last + 1;
        return 1;
    });
}
