// WriteTIFLZW: the size-limited TIFF save with every file LZW-compressed.
#include "size_limited_save.h"
#include "tiff_engine.h"

#include "imgio/imgio.h"

namespace {

// The engine's LZW flag is process-wide: set for the whole save, put back
// however it ends.
struct TifLzwSaveScope {
    int32_t saved = imgio::tifLzwFlag();
    TifLzwSaveScope() { imgio::tifLzwFlag() = 1; }
    ~TifLzwSaveScope() { imgio::tifLzwFlag() = saved; }
    TifLzwSaveScope(const TifLzwSaveScope&) = delete;
    TifLzwSaveScope& operator=(const TifLzwSaveScope&) = delete;
};

} // namespace

extern "C" IMGIO_API int32_t WriteTIFLZW(const char* path, MM_IMAGE_HANDLE image) {
    const TifLzwSaveScope lzw;
    return imgio::WriteTIFUnderSizeLimit(path, FM_SAVE_TIF_LZW, image);
}
