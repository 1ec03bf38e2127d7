/* Libraries that call both the image store and acqmeta include both headers,
 * from C as well as from C++: the image handle type they share must agree. */
#include <imagestore/imagestore.h>

#include "acqmeta/acqmeta.h"

int acqmeta_both_headers_agree(MM_IMAGE_HANDLE image, char* buffer, uint32_t size) {
    MM_HANDLE handle = image;
    return SP_GetInfoString(handle, "Created", "Date", buffer, size);
}
