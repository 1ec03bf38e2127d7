/* The open road: file record, dialogs, format identification, reads and the header probe. */
#ifndef IMGIO_IMGIO_OPEN_H
#define IMGIO_IMGIO_OPEN_H

#include "imgio/imgio.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's description of one open or save: the path, the type of the
 * next read and write, and the folders the two file dialogs start in. Its
 * address is also taken as the path (FileName comes first). */
typedef struct FM_FILE_RECORD {
    char FileName[256];
    uint8_t OpenExt;
    uint8_t OpenPadding[3];
    char OpenPath[256];
    uint8_t SaveExt;
    uint8_t SavePadding[3];
    char SavePath[256];
} FM_FILE_RECORD;

/* What FM_ReadImageHeader tells of a file. DimNames holds ten names packed
 * one after another, each NUL-terminated; FileTime is a time text ending
 * in a line feed. */
typedef struct FM_IMAGE_HEADER {
    uint32_t ImageType;
    uint32_t Size[10];
    char DimNames[640];
    char FileTime[32];
    uint32_t FileSize;
    char Description[64];
    char Reserved1[16];
    char Reserved2[16];
} FM_IMAGE_HEADER;

#ifdef __cplusplus
static_assert(sizeof(FM_FILE_RECORD) == 776, "FM_FILE_RECORD crosses the library boundary");
static_assert(offsetof(FM_FILE_RECORD, OpenExt) == 256 &&
                  offsetof(FM_FILE_RECORD, OpenPath) == 260 &&
                  offsetof(FM_FILE_RECORD, SaveExt) == 516 &&
                  offsetof(FM_FILE_RECORD, SavePath) == 520,
              "FM_FILE_RECORD layout");
static_assert(sizeof(FM_IMAGE_HEADER) == 816, "FM_IMAGE_HEADER crosses the library boundary");
static_assert(offsetof(FM_IMAGE_HEADER, DimNames) == 44 &&
                  offsetof(FM_IMAGE_HEADER, FileTime) == 684 &&
                  offsetof(FM_IMAGE_HEADER, FileSize) == 716 &&
                  offsetof(FM_IMAGE_HEADER, Description) == 720 &&
                  offsetof(FM_IMAGE_HEADER, Reserved1) == 784 &&
                  offsetof(FM_IMAGE_HEADER, Reserved2) == 800,
              "FM_IMAGE_HEADER layout");
#endif

/* Reads. The open calls run the open dialog first (owner: a window
 * handle, 0 for none); every call gives a new image, or 0 with the reason
 * in the last error. */
IMGIO_API MM_IMAGE_HANDLE FM_OpenImage(uint32_t owner, FM_FILE_RECORD* record);
IMGIO_API MM_IMAGE_HANDLE FM_ReadImage(FM_FILE_RECORD* record);
IMGIO_API MM_IMAGE_HANDLE FM_OpenImageSlice(uint32_t owner, FM_FILE_RECORD* record);
IMGIO_API MM_IMAGE_HANDLE FM_ReadImageSlice(FM_FILE_RECORD* record, MM_VECTOR* position);
IMGIO_API int32_t FM_ReadImageSliceData(FM_FILE_RECORD* record, MM_VECTOR* position, void* buffer);
/* The record's FM_OPEN_TYPE as the file and its name give it; 0 when
 * nothing matches or the file cannot be opened. */
IMGIO_API int32_t identify_file_format(FM_FILE_RECORD* record);

/* The file dialogs: 1 when a file was chosen (its path in FileName, the
 * chosen filter's type in OpenExt or SaveExt), 0 when cancelled or failed. */
IMGIO_API int32_t FM_FileOpen(uint32_t owner, FM_FILE_RECORD* record);
IMGIO_API int32_t FileSave(uint32_t owner, FM_FILE_RECORD* record);

/* "Default File Options": binds the record for the accessors below and
 * lets the user edit its folders and types. The dialog procedures answer 1
 * for a handled message. */
IMGIO_API int32_t FM_FileMenu(uint32_t owner, FM_FILE_RECORD* record);
IMGIO_API int32_t FM_FileDLG(uint32_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
IMGIO_API int32_t FileHelp(uint32_t owner);
IMGIO_API int32_t FileHelpProc(uint32_t dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

/* The bound record's folders (at most 256 characters with the terminator)
 * and types. Before any record is bound the gets give an empty text or 0
 * and the sets change nothing. */
IMGIO_API char* FM_GetOpenPath(char* destination);
IMGIO_API int32_t FM_SetOpenPath(const char* folder);
IMGIO_API int32_t FM_GetOpenExt(void);
IMGIO_API int32_t FM_SetOpenExt(int32_t type);
IMGIO_API char* FM_GetSavePath(char* destination);
IMGIO_API int32_t FM_SetSavePath(const char* folder);
IMGIO_API int32_t FM_GetSaveExt(void);
IMGIO_API int32_t FM_SetSaveExt(int32_t type);

/* What a bitmap, Micro Voxel or TIFF file holds, without reading pixels;
 * 1 when the record was filled, 0 otherwise. */
IMGIO_API int32_t FM_ReadImageHeader(const char* path, FM_IMAGE_HEADER* header);

#ifdef __cplusplus
}
#endif

#endif
