// The comment of an image: text in a block of whole 64 KB units, read and
// written inside the store so that other processes see it whole. A new
// block is filled and named in the header before the old one is freed: a
// failed allocation leaves the old comment in place.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

constexpr uint32_t kUnit = 65536;

char* readComment(MM_IMAGE_HANDLE image, char* buffer, uint64_t limit) {
    VolumeGuard v;
    if (!v || !buffer)
        return nullptr;
    uint32_t size = MM_GetCommentSize(image);
    MM_HANDLE block = MM_GetComment(image);
    if (size == 0 || block == 0)
        return nullptr;
    BlockAccess b(block, MM_UNLOCK_READ);
    if (!b)
        return nullptr;
    uint64_t n = std::min<uint64_t>({size, limit, MM_GetHandleSize(block)});
    std::memcpy(buffer, b.data(), n);
    return buffer;
}

bool setCommentFields(MM_IMAGE_HANDLE image, MM_HANDLE block, uint32_t size) {
    HeaderAccess h(image, MM_UNLOCK_WRITTEN_NOW);
    if (!h)
        return false;
    h->Comment = block;
    h->CommentSize = size;
    return true;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API char* MM_ReadComment(MM_IMAGE_HANDLE image, char* buffer) {
    return guarded<char*>(nullptr, [&] { return readComment(image, buffer, UINT64_MAX); });
}

extern "C" IMAGESTORE_API char* MM_ReadCommentExt(MM_IMAGE_HANDLE image, char* buffer,
                                                  uint32_t bufferSize) {
    return guarded<char*>(nullptr, [&] { return readComment(image, buffer, bufferSize); });
}

extern "C" IMAGESTORE_API int32_t MM_WriteComment(MM_IMAGE_HANDLE image, const char* text,
                                                  uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        VolumeGuard v;
        if (!v || image == 0 || (size != 0 && !text))
            return 0;
        MM_HANDLE old = MM_GetComment(image);
        uint32_t b = old ? MM_GetHandleSize(old) : 0;
        if (size == 0) {
            if (!setCommentFields(image, 0, 0))
                return 0;
            if (old)
                MM_Free(old);
            return 1;
        }
        if (old && b > size && uint64_t(b) < uint64_t(size) + kUnit) {
            BlockAccess w(old, MM_UNLOCK_WRITTEN_NOW);
            if (!w)
                return 0;
            std::memcpy(w.data(), text, size);
            return MM_SetCommentSize(image, size);
        }
        uint64_t blockSize = (uint64_t(size) / kUnit + 1) * kUnit;
        if (blockSize > 0xFFFFFFFFull)
            return 0;
        return replaceBlock(
            image, old, static_cast<uint32_t>(blockSize),
            [&](uint8_t* to) { std::memcpy(to, text, size); },
            [&](MM_HANDLE made) { return setCommentFields(image, made, size); });
    });
}
