// The bound record and its accessors. Before any record is bound the gets
// give an empty text or 0 and the sets change nothing: there is no record
// to act on.
#include "bound_record.h"

#include "imgio/imgio_open.h"

#include <cstring>

namespace imgio {
namespace {

// Borrowed, not owned: the setters write straight into the caller's record, so it must stay alive
// while bound. Binding null brings back the unbound state.
FM_FILE_RECORD* g_boundFileRecord = nullptr;

constexpr size_t kBoundPathSize = 256;

// Copies at most 255 characters and a terminator.
void copyBoundPath(char* to, const char* from) {
    // At most 255 characters are taken, so a 300-character path is cut to 255 and the terminator
    // lands at index 255. Bytes after the terminator keep their old content.
    const size_t n = strnlen(from, kBoundPathSize - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

} // namespace

void bindFileRecord(FM_FILE_RECORD* record) {
    g_boundFileRecord = record;
}

FM_FILE_RECORD* boundFileRecord() {
    return g_boundFileRecord;
}

} // namespace imgio

using imgio::boundFileRecord;
using imgio::copyBoundPath;

extern "C" {

// No length is passed, so the destination must have room for the stored path and its terminator,
// up to 256 bytes.
IMGIO_API char* FM_GetOpenPath(char* destination) {
    if (destination == nullptr)
        return destination;
    if (FM_FILE_RECORD* r = boundFileRecord())
        copyBoundPath(destination, r->OpenPath);
    else
        destination[0] = 0;
    return destination;
}

// The result is 1 even when no record is bound or the folder is null, so it does not tell whether
// a path was stored.
IMGIO_API int32_t FM_SetOpenPath(const char* folder) {
    if (FM_FILE_RECORD* r = boundFileRecord(); r && folder)
        copyBoundPath(r->OpenPath, folder);
    return 1;
}

IMGIO_API int32_t FM_GetOpenExt(void) {
    const FM_FILE_RECORD* r = boundFileRecord();
    return r ? r->OpenExt : 0;
}

// Only the low byte is kept: 0x102 is stored as 2.
IMGIO_API int32_t FM_SetOpenExt(int32_t type) {
    if (FM_FILE_RECORD* r = boundFileRecord())
        r->OpenExt = static_cast<uint8_t>(type & 0xFF);
    return 1;
}

IMGIO_API char* FM_GetSavePath(char* destination) {
    if (destination == nullptr)
        return destination;
    if (FM_FILE_RECORD* r = boundFileRecord())
        copyBoundPath(destination, r->SavePath);
    else
        destination[0] = 0;
    return destination;
}

IMGIO_API int32_t FM_SetSavePath(const char* folder) {
    if (FM_FILE_RECORD* r = boundFileRecord(); r && folder)
        copyBoundPath(r->SavePath, folder);
    return 1;
}

IMGIO_API int32_t FM_GetSaveExt(void) {
    const FM_FILE_RECORD* r = boundFileRecord();
    return r ? r->SaveExt : 0;
}

IMGIO_API int32_t FM_SetSaveExt(int32_t type) {
    if (FM_FILE_RECORD* r = boundFileRecord())
        r->SaveExt = static_cast<uint8_t>(type & 0xFF);
    return 1;
}
}
