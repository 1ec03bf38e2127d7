// Whole leaves copied between an image and a caller's buffer.
#include "image_access.h"

#include <cstring>

namespace imagestore {

namespace {

enum class Direction { IntoBuffer, IntoLeaf };

int32_t copyLeaf(MM_IMAGE_HANDLE image, const MM_VECTOR& position, void* buffer, uint32_t size,
                 Direction direction) {
    if (buffer == nullptr || !MM_IsValidImageHandle(image))
        return 0;
    const MM_HANDLE leaf = MM_GetData(image, position);
    if (leaf == 0)
        return 0;
    const uint32_t leafSize = MM_GetHandleSize(leaf);
    if (leafSize == 0 || size < leafSize)
        return 0;
    void* bytes = MM_Lock(leaf, 0);
    if (bytes == nullptr)
        return 0;
    if (direction == Direction::IntoBuffer) {
        std::memcpy(buffer, bytes, leafSize);
        MM_Unlock(leaf, MM_UNLOCK_READ);
    } else {
        std::memcpy(bytes, buffer, leafSize);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    }
    return 1;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                        void* buffer, uint32_t bufferSize) {
    return guarded<int32_t>(
        0, [&] { return copyLeaf(image, position, buffer, bufferSize, Direction::IntoBuffer); });
}

extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromLeaf_ptr(MM_IMAGE_HANDLE image,
                                                            const MM_VECTOR* position, void* buffer,
                                                            uint32_t bufferSize) {
    return position ? MM_ReadBufferFromLeaf(image, *position, buffer, bufferSize) : 0;
}

extern "C" IMAGESTORE_API int32_t MM_WriteBufferToLeaf(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                       const void* data, uint32_t dataSize) {
    return guarded<int32_t>(0, [&] {
        return copyLeaf(image, position, const_cast<void*>(data), dataSize, Direction::IntoLeaf);
    });
}

extern "C" IMAGESTORE_API int32_t MM_WriteBufferToLeaf_ptr(MM_IMAGE_HANDLE image,
                                                           const MM_VECTOR* position,
                                                           const void* data, uint32_t dataSize) {
    return position ? MM_WriteBufferToLeaf(image, *position, data, dataSize) : 0;
}
