// Image names: the name table entry of a listed image and the copy in its
// header, made unique by an appended number.
#include "image_access.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace imagestore;

extern "C" IMAGESTORE_API char* MM_GetName(MM_IMAGE_HANDLE image, char* out) {
    if (!out)
        return nullptr;
    out[0] = 0;
    return guarded<char*>(out, [&]() -> char* {
        VolumeGuard v;
        if (!v)
            return out;
        int32_t at = imagePosition(image);
        if (at >= 0)
            std::memcpy(out, getImageName(static_cast<uint32_t>(at)), 256);
        return out;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_NameToHandle(const char* name) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        VolumeGuard v;
        if (!v || !name)
            return 0;
        for (uint32_t i = 0; i < v.header()->Images && i < kSlots; ++i) {
            if (compareImageName(i, name))
                return getImageHandle(i);
        }
        return 0;
    });
}

// A number appended to a long name never runs past the 256-byte entry: the
// name is cut so that name and number keep a terminating 0.
extern "C" IMAGESTORE_API int32_t MM_SetName(MM_IMAGE_HANDLE image, const char* name) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0 || !name)
            return 0;
        std::string base(name, strnlen(name, 256));
        std::string candidate = base.substr(0, 255);
        for (uint32_t n = 1;; ++n) {
            MM_IMAGE_HANDLE other = MM_NameToHandle(candidate.c_str());
            if (other == 0 || other == image)
                break;
            std::string digits = std::to_string(n);
            candidate = base.substr(0, 255 - digits.size()) + digits;
        }
        VolumeGuard v;
        if (!v)
            return 0;
        HeaderAccess h(image, MM_UNLOCK_WRITTEN_LATER);
        if (!h)
            return 0;
        int32_t at = imagePosition(image);
        if (at >= 0)
            setImageName(static_cast<uint32_t>(at), candidate.c_str());
        std::memset(h->ImageName, 0, sizeof h->ImageName);
        std::memcpy(h->ImageName, candidate.data(), std::min<size_t>(candidate.size(), 255));
        return 1;
    });
}
