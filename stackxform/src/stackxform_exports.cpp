#include "stackxform/stackxform.h"

#include "process_image.h"

extern "C" STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_ProcessImage(MM_IMAGE_HANDLE image,
                                                             int32_t dimension, char* operation,
                                                             int32_t range, const char* mode,
                                                             int32_t /*unused*/) {
    return stackxform::ProcessImage(image, dimension, operation, range, mode);
}
