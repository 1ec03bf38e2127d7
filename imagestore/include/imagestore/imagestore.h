/* The image store's C interface: blocks and their locking, opening and
 * closing the store, profiles and the store folder, messages, progress
 * callbacks and memory queries, and the shared layouts of the store files.
 * Every function is extern "C"; handles and results are 32-bit. */
#ifndef IMAGESTORE_IMAGESTORE_H
#define IMAGESTORE_IMAGESTORE_H

#include <stddef.h>
#include <stdint.h>

#ifndef IMAGESTORE_API
#define IMAGESTORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Bits 31..20: slot; bits 19..0: block index in the slot. */
typedef uint32_t MM_HANDLE;
/* The handle of an image: its slot with block index 0. */
typedef uint32_t MM_IMAGE_HANDLE;

#define MM_SLOT_SHIFT 20
#define MM_BLOCK_MASK 0x000FFFFFu

#define MM_NEW_BLOCK_MARK 0x4D4D4E4Cu
#define MM_IMAGE_TAG 0x4D4D4948u
#define MM_SELECTOR_TAG 0x4D4D7363u
#define MM_SELECTOR_TAG_UC 0x4D4D5343u
#define MM_CONSTRUCTOR_TAG 0x4D4D6363u
#define MM_EXTENDED_TAG 0x4D4D4558u

/* Unlock modes. */
#define MM_UNLOCK_READ 0
#define MM_UNLOCK_WRITTEN_NOW 1
#define MM_UNLOCK_WRITTEN_LATER 2

#pragma pack(push, 1)

/* Store header, file "DiskInfo5.tarvine". */
typedef struct MM_DISK_INFO {
    char Version[32];
    char Maker[32];
    uint32_t Slots;
    uint32_t Images;
    uint32_t LastHandle;
    MM_IMAGE_HANDLE DefaultImage;
    uint8_t Initialised;
    uint8_t Reserved[47];
} MM_DISK_INFO;

/* One entry of a descriptor table. As a block entry: FileReference,
 * FileOffset, BlockSize, Owner. As a primary entry (one per slot): word 1 is
 * LastBlock, word 2 the slot's capacity, word 3 its LockCount. Generation
 * counts the reuses of the slot (primary entry) or of the block entry, so a
 * process never uses a cached block whose slot or entry was freed and taken
 * again; stores written by older versions hold 0 there. */
typedef struct MM_DESCRIPTOR_BLOCK {
    uint32_t FileReference;
    uint32_t FileOffset; /* primary entry: LastBlock */
    uint32_t BlockSize;  /* primary entry: capacity */
    uint32_t Owner;      /* primary entry: LockCount */
    uint32_t Generation;
    uint32_t Reserved[3];
} MM_DESCRIPTOR_BLOCK;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MM_DISK_INFO) == 128, "store header layout");
static_assert(offsetof(MM_DISK_INFO, Slots) == 64 && offsetof(MM_DISK_INFO, Initialised) == 80,
              "store header layout");
static_assert(sizeof(MM_DESCRIPTOR_BLOCK) == 32, "descriptor layout");
static_assert(offsetof(MM_DESCRIPTOR_BLOCK, Generation) == 16, "descriptor layout");
#endif

/* Progress callbacks. */
typedef int32_t (*MM_PROGRESS_TEXT_CALLBACK)(const char* text, void* reserved);
typedef int32_t (*MM_PROGRESS_PERCENT_CALLBACK)(int16_t percent, void* reserved);
typedef int32_t (*MM_PROGRESS_TEXT_CALLBACK_EXT)(MM_IMAGE_HANDLE image, const char* text);
typedef int32_t (*MM_PROGRESS_PERCENT_CALLBACK_EXT)(MM_IMAGE_HANDLE image, int16_t percent);
typedef int32_t (*MM_PROGRESS_ABORT_CALLBACK)(void);
typedef int32_t (*MM_ALLOCATION_COMPLETE_CALLBACK)(MM_IMAGE_HANDLE image);

/* How the store reaches the user. Without hooks its boxes and beeps go
 * through the platform message box service of this library (headless: the
 * text goes to standard error and a question counts as answered No). A GUI
 * host that draws its own boxes installs them here. Null members keep the
 * default. */
typedef struct MM_UI_HOOKS {
    void (*Beep)(void);
    void (*WarningBox)(const char* caption, const char* text);
    int32_t (*YesNoBox)(const char* caption, const char* text); /* 1 Yes, 0 No */
    void (*SetDialogCheck)(uint32_t dialog, int32_t id, int32_t checked);
    void (*EndDialog)(uint32_t dialog, int32_t result);
} MM_UI_HOOKS;
/* Installs the hooks (copied); null restores the headless defaults. 1. */
IMAGESTORE_API int32_t MM_SetUiHooks(const MM_UI_HOOKS* hooks);

/* Trace facility words (see the trace unit). The library exports them bound
   to itself: a host reaches them through dlsym on the library's handle, never
   by linking to them (the host would get a copy the store never reads). */
typedef void (*MM_TRACE_HOOK)(const char* text);
typedef int16_t (*MM_MESSAGE_BOX_HOOK)(const char* text);
extern int32_t g_iTraceLevel;
extern MM_TRACE_HOOK g_pfnTrace;
extern MM_MESSAGE_BOX_HOOK g_pfnMessageBox;

/* Opening and closing. */
IMAGESTORE_API int32_t MM_Initialise(void);
IMAGESTORE_API int32_t MM_Uninitialise(void);
IMAGESTORE_API void MM_Close(void);

/* Blocks. */
IMAGESTORE_API MM_HANDLE MM_Alloc(uint32_t size, uint32_t owner);
IMAGESTORE_API MM_HANDLE MM_AllocNewLeaf(uint32_t size, MM_IMAGE_HANDLE owner);
IMAGESTORE_API MM_HANDLE MM_ReAlloc(MM_HANDLE handle, uint32_t size);
IMAGESTORE_API int32_t MM_Free(MM_HANDLE handle);
IMAGESTORE_API void* MM_Lock(MM_HANDLE handle, int32_t unused);
IMAGESTORE_API int32_t MM_Unlock(MM_HANDLE handle, int32_t mode);
IMAGESTORE_API int32_t MM_PageLock(MM_HANDLE handle);
IMAGESTORE_API int32_t MM_PageUnlock(MM_HANDLE handle);
IMAGESTORE_API uint32_t MM_GetHandleSize(MM_HANDLE handle);
IMAGESTORE_API int32_t MM_IsValidHandle(MM_HANDLE handle);
IMAGESTORE_API int32_t MM_IsValidImageHandle(MM_HANDLE handle);
IMAGESTORE_API void MM_PurgeCleanBlocks(void);
IMAGESTORE_API void MM_PurgeDirtyBlocks(void);

/* Messages and confirmation switches. */
IMAGESTORE_API int32_t YesNoMsg(const char* text);
IMAGESTORE_API int32_t MM_ConfData(uint32_t dialog, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam);
IMAGESTORE_API int32_t MM_Confirmation(int32_t unused);

/* Progress. */
IMAGESTORE_API int32_t MM_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK text,
                                                    MM_PROGRESS_PERCENT_CALLBACK percent);
IMAGESTORE_API int32_t MM_RegisterProgressFunctionsExt(MM_PROGRESS_TEXT_CALLBACK_EXT text,
                                                       MM_PROGRESS_PERCENT_CALLBACK_EXT percent);
IMAGESTORE_API int32_t MM_RegisterProgressAbortFunction(MM_PROGRESS_ABORT_CALLBACK abort);
IMAGESTORE_API int32_t
MM_RegisterAllocationCompleteFunction(MM_ALLOCATION_COMPLETE_CALLBACK complete);

/* Memory and disk. */
IMAGESTORE_API uint32_t MM_GetFreePhysicalMemory(void);
IMAGESTORE_API uint32_t MM_GetPhysicalMemory(void);
IMAGESTORE_API uint32_t MM_GetDiskSize(void);
IMAGESTORE_API uint64_t MM_GetDiskSizeExt(void);
IMAGESTORE_API uint64_t MM_TotalImageMemoryExt(void);
IMAGESTORE_API uint32_t MM_GetDiskSectorSize(void);
IMAGESTORE_API uint32_t MM_GetAvailableImageMemory(void);
IMAGESTORE_API uint64_t MM_GetAvailableImageMemoryExt(void);

/* Small utilities. */
IMAGESTORE_API const char* MM_NameFromPath(const char* path);
IMAGESTORE_API const char* MM_GetFilePath(const char* path);
IMAGESTORE_API uint32_t MM_CopyHugeData(void* destination, const void* source, uint32_t count);
IMAGESTORE_API uint32_t MM_SetHugeData(void* destination, int32_t value, uint32_t count);

/* Kept for older hosts; no effect. */
IMAGESTORE_API int32_t MM_IsSCSIInitialised(void);
IMAGESTORE_API void MM_DestroyDisk(void);
IMAGESTORE_API void MM_ReformatDisk(int32_t unused);
IMAGESTORE_API int32_t MM_SetReservedPercentage(int32_t percentage);
IMAGESTORE_API int32_t MM_SelectDisk(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                     int32_t f, int32_t g);
IMAGESTORE_API int32_t MM_GetDAMMParameters(int16_t* a, int16_t* b, int16_t* c, int16_t* d,
                                            int16_t* e, int32_t* sectors, int16_t* g);
IMAGESTORE_API void MM_SelectivePurge(int32_t unused);
IMAGESTORE_API int32_t MM_GetImageExtent(void);
IMAGESTORE_API int32_t MM_GetAcquisitionExtent(void);
IMAGESTORE_API int32_t MM_GetTotalImageMemory(void);
IMAGESTORE_API int32_t MM_GetAvailableFragmentedMemory(void);
IMAGESTORE_API int32_t MM_EnableOMDS(void);
IMAGESTORE_API int32_t MM_WaitForTransfer(void);
IMAGESTORE_API int32_t MM_ReadBufferFromBlock(int32_t a, int32_t b, int32_t c);
IMAGESTORE_API int32_t MM_WriteBufferToBlock(int32_t a, int32_t b, int32_t c);
IMAGESTORE_API int32_t MM_ReadBufferFromBlockWithID(int32_t a, int32_t b, int32_t c, int32_t d);
IMAGESTORE_API int32_t MM_WriteBufferToBlockWithID(int32_t a, int32_t b, int32_t c, int32_t d);
IMAGESTORE_API int32_t MM_GetHandleHostAdapter(MM_HANDLE handle);
IMAGESTORE_API int32_t MM_GetHandleSCSI_ID(MM_HANDLE handle);
IMAGESTORE_API int32_t MM_GetHandleLUN_ID(MM_HANDLE handle);

/* Profiles and the store folder. */
IMAGESTORE_API int32_t MM_CreateProfile(const char* name);
IMAGESTORE_API int32_t MM_DeleteProfile(const char* name);
IMAGESTORE_API int32_t MM_EnumProfile(uint32_t index, char* name, uint32_t size);
IMAGESTORE_API int32_t MM_SetProfile(const char* name, int32_t makeDefault);
IMAGESTORE_API int32_t MM_GetProfile(char* name, uint32_t size);
IMAGESTORE_API int32_t MM_GetCurrentDiskImagePath(char* path, uint32_t size);
IMAGESTORE_API int32_t MM_GetDiskImagePath(char* path, uint32_t size);
IMAGESTORE_API int32_t MM_SetDiskImagePath(const char* folder);

#ifdef __cplusplus
}
#endif

#include "imagestore/images.h"

#endif
