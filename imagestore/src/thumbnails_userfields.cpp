// Thumbnails (a fixed-size picture by pixel type) and user fields
// (caller-defined bytes). New blocks are filled and named in the header
// before old ones are freed; reads never pass the end of a block.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

// A thumbnail keeps 64 x 64 levels, three to a pixel for colour.
uint32_t thumbnailSize(int32_t type) {
    return isColourType(type) ? 12288 : 4096;
}

// Gives 0 both for an image with no thumbnail and for a header that cannot be read, so callers
// cannot tell the two apart. The header access ends on return.
MM_HANDLE getThumbNailBlock(MM_IMAGE_HANDLE image) {
    HeaderAccess h(image, MM_UNLOCK_READ);
    return h ? h->ThumbNail : 0;
}

bool setThumbNailBlock(MM_IMAGE_HANDLE image, MM_HANDLE block) {
    HeaderAccess h(image, MM_UNLOCK_WRITTEN_NOW);
    if (!h)
        return false;
    h->ThumbNail = block;
    return true;
}

// The thumbnail block when it is large enough for the image's type; a
// smaller one (the type changed since) is dropped.
MM_HANDLE currentThumbNail(MM_IMAGE_HANDLE image, uint32_t n) {
    // A grey thumbnail has 4096 bytes; once its image turns colour, n is 12288 and the block is
    // dropped. The other way round, a 12288-byte block is kept and only its first 4096 bytes are
    // used.
    MM_HANDLE block = getThumbNailBlock(image);
    if (block && MM_GetHandleSize(block) < n) {
        // The header lets go of the block before it is freed, so it does not go on naming a freed
        // one. When the header cannot be written, the block stays allocated and the caller still
        // gets 0.
        if (setThumbNailBlock(image, 0))
            MM_Free(block);
        return 0;
    }
    return block;
}

// Block and size are set within one header access, so that neither is recorded without the other.
bool setUserFieldFields(MM_IMAGE_HANDLE image, MM_HANDLE block, uint32_t size) {
    HeaderAccess h(image, MM_UNLOCK_WRITTEN_NOW);
    if (!h)
        return false;
    h->UserField = block;
    h->UserFieldSize = size;
    return true;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

// The caller's buffer must hold 12288 bytes for a colour type and 4096 otherwise, as no length is
// passed. Even this read can change the header, because currentThumbNail drops a block that is too
// small.
extern "C" IMAGESTORE_API void* MM_ReadThumbNail(MM_IMAGE_HANDLE image, void* buffer) {
    return guarded<void*>(nullptr, [&]() -> void* {
        if (image == 0 || !buffer)
            return nullptr;
        uint32_t n = thumbnailSize(MM_GetImageType(image));
        MM_HANDLE block = currentThumbNail(image, n);
        BlockAccess b(block, MM_UNLOCK_READ);
        if (!b)
            return nullptr;
        std::memcpy(buffer, b.data(), n);
        return buffer;
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteThumbNail(MM_IMAGE_HANDLE image, const void* data) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0 || !data)
            return 0;
        uint32_t n = thumbnailSize(MM_GetImageType(image));
        MM_HANDLE block = currentThumbNail(image, n);
        if (!block) {
            block = MM_Alloc(n, image);
            if (!block)
                return 0;
            // Until the header names it, only this call knows the new block, so it is freed here
            // when that fails.
            if (!setThumbNailBlock(image, block)) {
                MM_Free(block);
                return 0;
            }
        }
        BlockAccess b(block, MM_UNLOCK_WRITTEN_NOW);
        if (!b)
            return 0;
        std::memcpy(b.data(), data, n);
        return 1;
    });
}

extern "C" IMAGESTORE_API void* MM_ReadUserField(MM_IMAGE_HANDLE image, void* buffer) {
    return guarded<void*>(nullptr, [&]() -> void* {
        if (image == 0 || !buffer)
            return nullptr;
        uint32_t size = MM_GetUserFieldSize(image);
        MM_HANDLE block = MM_GetUserField(image);
        if (size == 0 || block == 0)
            return nullptr;
        BlockAccess b(block, MM_UNLOCK_READ);
        if (!b)
            return nullptr;
        // The recorded size and the block's size are kept separately; taking the smaller keeps the
        // copy within the block. The buffer must have room for the recorded size.
        std::memcpy(buffer, b.data(), std::min(size, MM_GetHandleSize(block)));
        return buffer;
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteUserField(MM_IMAGE_HANDLE image, const void* data,
                                                    uint32_t size) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (image == 0 || (size != 0 && !data))
            return 0;
        uint32_t recorded = MM_GetUserFieldSize(image);
        MM_HANDLE old = MM_GetUserField(image);
        if (size == 0) {
            if (!setUserFieldFields(image, 0, 0))
                return 0;
            if (old)
                MM_Free(old);
            return 1;
        }
        // The block is reused when the field shrinks by at most 512 bytes: from 1000 to 600 it
        // stays (1000 <= 1112), from 1000 to 400 it is replaced (1000 > 912). Growth replaces it
        // too. The sum is done in 64 bits because size + 512 could wrap in 32.
        bool keep = old && recorded >= size && uint64_t(recorded) <= uint64_t(size) + 512 &&
                    MM_GetHandleSize(old) >= size;
        if (keep) {
            BlockAccess w(old, MM_UNLOCK_WRITTEN_NOW);
            if (!w)
                return 0;
            std::memcpy(w.data(), data, size);
            return MM_SetUserFieldSize(image, size);
        }
        // The first callback fills the new block, the second records it in the header together
        // with its size.
        return replaceBlock(
            image, old, size, [&](uint8_t* to) { std::memcpy(to, data, size); },
            [&](MM_HANDLE made) { return setUserFieldFields(image, made, size); });
    });
}
