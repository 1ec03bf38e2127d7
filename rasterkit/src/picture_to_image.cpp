/*
 * Merges a capture into a new image in one of two ways: mode 0 works on a temporary rendered DIB,
 * the other modes on a copy of the image itself. Both end with one new handle or 0.
 */
#include "picture_to_image.h"

#include "burning.h"
#include "dib_to_image.h"
#include "render24.h"

namespace rasterkit {

MM_IMAGE_HANDLE PictureToImage(int mode, HGLOBAL capture, int pixelMode, MM_IMAGE_HANDLE image,
                               HGLOBAL mask) {
    if (image == 0 || MM_IsValidImageHandle(image) == 0)
        return 0;
    if (mode == 0) {
        const HGLOBAL rendered = Create24Dib(image);
        if (rendered == 0)
            return 0;
        MM_IMAGE_HANDLE result = 0;
        // Only an AnnotateDib result of 1 counts as success; the temporary DIB is freed either
        // way.
        if (AnnotateDib(rendered, capture, mask) == 1)
            result = DibToImage(rendered, pixelMode);
        GlobalFree(rendered);
        if (result != 0)
            CopyPlaneCalibration(result, image);
        return result;
    }
    const MM_IMAGE_HANDLE result =
        MM_GetImageType(image) == MM_24_BIT_COLOUR ? GreyCopy(image) : MM_CopyImage(image);
    if (result == 0)
        return 0;
    if (!BurnCapture(result, capture, mask)) {
        MM_DeleteImage(result);
        return 0;
    }
    return result;
}

} // namespace rasterkit
