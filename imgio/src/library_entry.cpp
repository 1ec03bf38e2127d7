// Load and unload of the library, and the last-error exports.
#include "imgio/imgio.h"
#include "last_error.h"

#include <algorithm>
#include <cstring>

extern "C" {
IMGIO_API void* frm_FrameDialog = nullptr;
}

namespace {

// The filter tables are constant data; load only has to start with a clean
// last error and no frame-rate form.
__attribute__((constructor)) void imgioLoad() {
    frm_FrameDialog = nullptr;
    imgio::resetLastError();
}

} // namespace

extern "C" {

IMGIO_API int32_t FM_GetLastError(void) {
    return imgio::lastErrorCode();
}

IMGIO_API int32_t FM_GetLastErrorMessage(char* dst, int32_t len) {
    if (dst && len > 0) {
        // A bounded copy: NUL-filled when shorter, no terminator when the
        // text fills the length, as callers of the old interface expect.
        const std::string& text = imgio::lastErrorText();
        const size_t n = std::min(text.size(), static_cast<size_t>(len));
        std::memcpy(dst, text.data(), n);
        std::memset(dst + n, 0, static_cast<size_t>(len) - n);
    }
    return imgio::lastErrorCode();
}

} // extern "C"
