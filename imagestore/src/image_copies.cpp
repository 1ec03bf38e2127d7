// Copies of a whole image or of a range of its leaves into a new image:
// header, LUT, comment, pixels and stamps.
#include "image_access.h"

#include <cstring>
#include <vector>

namespace imagestore {

namespace {

// Header, LUT and comment of the source go to the copy.
void copyDescription(MM_IMAGE_HANDLE copy, MM_IMAGE_HANDLE source) {
    MM_CopyHeader(copy, source);
    MM_CopyLUT(copy, source);
    uint32_t size = MM_GetCommentSize(source);
    if (size == 0)
        return;
    std::vector<char> text(size, 0);
    if (MM_ReadCommentExt(source, text.data(), size))
        MM_WriteComment(copy, text.data(), size);
}

// Copies one leaf's pixels and stamp; false when the two blocks differ in
// size (or one is missing).
bool copyLeaf(MM_IMAGE_HANDLE source, const MM_VECTOR& from, MM_IMAGE_HANDLE copy,
              const MM_VECTOR& to) {
    MM_HANDLE s = MM_GetData(source, from);
    MM_HANDLE d = MM_GetData(copy, to);
    if (!s || !d)
        return false;
    uint32_t size = MM_GetHandleSize(s);
    if (size != MM_GetHandleSize(d))
        return false;
    {
        BlockAccess in(s, MM_UNLOCK_READ);
        BlockAccess out(d, MM_UNLOCK_WRITTEN_NOW);
        if (!in || !out)
            return false;
        if (!copyBlockBytes(s, d, size))
            std::memcpy(out.data(), in.data(), size);
    }
    MM_STAMP stamp{};
    if (MM_GetStamp(source, &stamp, from))
        MM_SetStamp(copy, &stamp, to);
    return true;
}

MM_IMAGE_HANDLE failCopy(MM_IMAGE_HANDLE copy) {
    store().lastError = 1;
    discardImage(copy);
    return 0;
}

} // namespace

} // namespace imagestore

using namespace imagestore;

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyImage(MM_IMAGE_HANDLE image) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        if (image == 0)
            return 0;
        MM_VECTOR sizes{};
        MM_NDROI range{};
        MM_InitBoundaries(image, &sizes, &range);
        MM_IMAGE_HANDLE copy =
            MM_CreateNDIM(sizes, MM_GetImageType(image), MM_GetNumberOfColours(image));
        if (!copy)
            return 0;
        copyDescription(copy, image);
        MM_VECTOR p{};
        do {
            if (!copyLeaf(image, p, copy, p))
                return failCopy(copy);
        } while (MM_IncrementVector(&p, &range));
        return copy;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI(MM_IMAGE_HANDLE image, MM_VECTOR start,
                                                     MM_VECTOR end) {
    return guarded<MM_IMAGE_HANDLE>(0, [&]() -> MM_IMAGE_HANDLE {
        if (image == 0)
            return 0;
        MM_VECTOR imageSizes{};
        MM_InitBoundaries(image, &imageSizes, nullptr);
        MM_VECTOR sizes = imageSizes;
        for (int d = 2; d < 10; ++d) {
            uint32_t a = start.Position[d], b = end.Position[d];
            uint64_t size = (a > b ? a - b : b - a) + 1ull;
            if (size > imageSizes.Position[d])
                return 0;
            sizes.Position[d] = static_cast<uint32_t>(size);
        }
        MM_IMAGE_HANDLE copy =
            MM_CreateNDIM(sizes, MM_GetImageType(image), MM_GetNumberOfColours(image));
        if (!copy)
            return 0;
        copyDescription(copy, image);
        MM_NDROI range{};
        MM_InitBoundaries(0, &sizes, &range);
        MM_VECTOR p{};
        do {
            MM_VECTOR from{};
            MM_AddVector(&from, &start, &p);
            if (!copyLeaf(image, from, copy, p))
                return failCopy(copy);
        } while (MM_IncrementVector(&p, &range));
        return copy;
    });
}

extern "C" IMAGESTORE_API MM_IMAGE_HANDLE MM_CopyROI_ptr(MM_IMAGE_HANDLE image,
                                                         const MM_VECTOR* start,
                                                         const MM_VECTOR* end) {
    return start && end ? MM_CopyROI(image, *start, *end) : 0;
}
