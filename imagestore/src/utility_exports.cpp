// Small utilities of the interface, and the exports older hosts still bind
// that have no effect in this store.
#include "store.h"

#include <cstring>

using namespace imagestore;

namespace {

// Splits paths into directory and file name, copies and fills memory, and answers a set of device
// and disk calls with fixed values. Both path functions rest on one search for the last separator,
// so name and directory part meet at the same place. The remaining exports keep no state and
// ignore their inputs, except that MM_GetDAMMParameters fills in the caller's variables.
bool isSeparator(char c) {
    return c == '\\' || c == '/' || c == ':';
}

// Points into the caller's string, copying nothing: "C:\scans\a.img" gives "a.img", a path ending
// in a separator gives the empty string, and one without any separator comes back whole.
const char* afterLastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p) {
        if (isSeparator(*p))
            last = p;
    }
    return last ? last + 1 : path;
}

} // namespace

extern "C" IMAGESTORE_API const char* MM_NameFromPath(const char* path) {
    if (!path)
        return nullptr;
    return afterLastSeparator(path);
}

extern "C" IMAGESTORE_API const char* MM_GetFilePath(const char* path) {
    // One buffer per thread, overwritten by the thread's next call.
    static thread_local char buffer[256];
    // Cleared first, so a null path yields an empty string and not a null pointer. The path must
    // therefore not be this thread's earlier result, which lies in the same buffer.
    buffer[0] = 0;
    if (!path)
        return buffer;
    // The separator itself belongs to the directory part: "scans/a.img" gives length 6 and
    // "scans/". Without a separator the length is 0.
    size_t length = static_cast<size_t>(afterLastSeparator(path) - path);
    // Longer directory parts are cut to 255 bytes, leaving room for the closing zero.
    if (length >= sizeof buffer)
        length = sizeof buffer - 1;
    std::memcpy(buffer, path, length);
    buffer[length] = 0;
    return buffer;
}

// Source and destination may overlap, thanks to memmove. The count is returned even when a null
// pointer meant that nothing was copied.
extern "C" IMAGESTORE_API uint32_t MM_CopyHugeData(void* destination, const void* source,
                                                   uint32_t count) {
    if (count && destination && source)
        std::memmove(destination, source, count);
    return count;
}

// Only the low byte of value is stored, as memset does: 0x1FF fills with 0xFF.
extern "C" IMAGESTORE_API uint32_t MM_SetHugeData(void* destination, int32_t value,
                                                  uint32_t count) {
    if (count && destination)
        std::memset(destination, value, count);
    return count;
}

extern "C" IMAGESTORE_API int32_t MM_IsSCSIInitialised(void) {
    return 0;
}
extern "C" IMAGESTORE_API void MM_DestroyDisk(void) {}
extern "C" IMAGESTORE_API void MM_ReformatDisk(int32_t) {}
extern "C" IMAGESTORE_API int32_t MM_SetReservedPercentage(int32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_SelectDisk(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t) {
    return 0;
}
// Each pointer may be null and is then skipped. The results are constants: 4096 for sectors, 1 for
// g and 0 for the other five.
extern "C" IMAGESTORE_API int32_t MM_GetDAMMParameters(int16_t* a, int16_t* b, int16_t* c,
                                                       int16_t* d, int16_t* e, int32_t* sectors,
                                                       int16_t* g) {
    for (int16_t* p : {a, b, c, d, e}) {
        if (p)
            *p = 0;
    }
    if (sectors)
        *sectors = 4096;
    if (g)
        *g = 1;
    return 0;
}
extern "C" IMAGESTORE_API void MM_SelectivePurge(int32_t) {}
extern "C" IMAGESTORE_API int32_t MM_GetImageExtent(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetAcquisitionExtent(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetTotalImageMemory(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetAvailableFragmentedMemory(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_EnableOMDS(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_WaitForTransfer(void) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromBlock(int32_t, int32_t, int32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_WriteBufferToBlock(int32_t, int32_t, int32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_ReadBufferFromBlockWithID(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_WriteBufferToBlockWithID(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetHandleHostAdapter(MM_HANDLE) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetHandleSCSI_ID(MM_HANDLE) {
    return 0;
}
extern "C" IMAGESTORE_API int32_t MM_GetHandleLUN_ID(MM_HANDLE) {
    return 0;
}
