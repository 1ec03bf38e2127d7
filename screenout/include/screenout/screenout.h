/* screenout: image planes as packed device-independent bitmaps, the helpers
 * that draw, print, copy and describe packed DIBs, and the display objects
 * that compose the channels of an image. Every function is extern "C";
 * bitmaps cross as movable global memory handles (HGLOBAL), images as image
 * store handles, display objects as 32-bit DMM_HANDLEs. */
#ifndef SCREENOUT_SCREENOUT_H
#define SCREENOUT_SCREENOUT_H

#include <stdint.h>

#include "imagestore/images.h"
#ifdef __cplusplus
#include "platform/gdi.h"
#else
#include "platform/dib_types.h"
#include "platform/global_memory.h"
#include "platform/wintypes.h"
#endif

#ifndef SCREENOUT_EXPORT
#define SCREENOUT_EXPORT
#endif

typedef uint32_t DMM_HANDLE;
/* Called as callback(user data, reason 0, channel) when the user picks a
 * channel in single-channel mode. */
typedef int32_t (*DMM_CHANNEL_CALLBACK)(int32_t user, int32_t reason, int32_t channel);

/* Sent to the parent window after every change of a display object. */
#define DMM_NOTIFY_REDRAW (0x0400 + 16) /* WM_USER + 16 */
/* The LUT library's change notice, which the display form passes on. */
#define DMM_LUT_NOTIFY_CHANGED 1043

#ifdef __cplusplus
extern "C" {
#endif

/* Planes to packed DIBs. */
SCREENOUT_EXPORT HGLOBAL DM_UpdateCurrentDIB(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                             HGLOBAL dib);
SCREENOUT_EXPORT HGLOBAL DM_UpdateCurrentDIB_ptr(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                                 HGLOBAL dib);

/* Drawing, printing and the clipboard. */
SCREENOUT_EXPORT int32_t DM_PrintDIB(HWND window, HDC dc, HGLOBAL dib, int32_t x, int32_t y,
                                     int32_t width, int32_t height);
SCREENOUT_EXPORT int32_t DM_AppPaint(HWND window, HDC dc, HGLOBAL dib, HPALETTE palette, int16_t x,
                                     int16_t y, int32_t foreground);
SCREENOUT_EXPORT int32_t DM_CopyToClipboard(HWND owner, HGLOBAL dib, HPALETTE palette);
SCREENOUT_EXPORT int32_t DM_DibBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                                   HGLOBAL dib, int32_t xSrc, int32_t ySrc, DWORD rop);
SCREENOUT_EXPORT int32_t DM_StretchDibBlt(HDC dc, int32_t x, int32_t y, int32_t width,
                                          int32_t height, HGLOBAL dib, int32_t xSrc, int32_t ySrc,
                                          int32_t srcWidth, int32_t srcHeight, DWORD rop);

/* Windows. */
SCREENOUT_EXPORT int32_t DM_NormalizeRect(RECT* rect);
SCREENOUT_EXPORT int32_t DM_SizeWindow(HWND window, MM_IMAGE_HANDLE image);
SCREENOUT_EXPORT int32_t DM_GetRealClientRect(HWND window, RECT* out);
SCREENOUT_EXPORT int32_t DM_SetScrollRanges(HWND window, MM_IMAGE_HANDLE image);

/* Copies. */
SCREENOUT_EXPORT HGLOBAL DM_CopyHandle(HGLOBAL block);
SCREENOUT_EXPORT HPALETTE DM_CopyPalette(HPALETTE palette);
SCREENOUT_EXPORT HBITMAP DM_CopyBitmap(HBITMAP bitmap);
SCREENOUT_EXPORT HBITMAP DM_CropBitmap(HBITMAP bitmap, RECT* rect);
SCREENOUT_EXPORT uint32_t DM_RenderFormat(UINT format, HGLOBAL dib, HPALETTE palette);

/* Headers and palettes. */
SCREENOUT_EXPORT int32_t DM_DibInfo(HGLOBAL dib, BITMAPINFOHEADER* out);
SCREENOUT_EXPORT HPALETTE DM_CreateBIPalette(BITMAPINFOHEADER* header);
SCREENOUT_EXPORT HPALETTE DM_CreateDibPalette(HGLOBAL dib);
SCREENOUT_EXPORT WORD DM_PaletteSize(const void* header);
SCREENOUT_EXPORT WORD DM_DibNumColors(const void* header);

/* Display objects. */
SCREENOUT_EXPORT DMM_HANDLE DMM_New(void);
SCREENOUT_EXPORT int32_t DMM_Delete(DMM_HANDLE handle);
SCREENOUT_EXPORT int32_t DMM_SetImage(DMM_HANDLE handle, MM_IMAGE_HANDLE image);
SCREENOUT_EXPORT int32_t DMM_SetVector(DMM_HANDLE handle, MM_VECTOR* position);
SCREENOUT_EXPORT int32_t DMM_SetParentWnd(DMM_HANDLE handle, HWND parent);
SCREENOUT_EXPORT int32_t DMM_ShowDialog(DMM_HANDLE handle, int32_t show);
SCREENOUT_EXPORT int32_t DMM_SetMultiChannel(DMM_HANDLE handle, int32_t multi);
SCREENOUT_EXPORT int32_t DMM_GetMultiChannel(DMM_HANDLE handle);
SCREENOUT_EXPORT HWND DMM_GetDialogHwnd(DMM_HANDLE handle);
SCREENOUT_EXPORT int32_t DMM_Refresh(DMM_HANDLE handle);
SCREENOUT_EXPORT int32_t DMM_Hide(DMM_HANDLE handle, int32_t channel);
SCREENOUT_EXPORT int32_t DMM_SetCallback(DMM_HANDLE handle, DMM_CHANNEL_CALLBACK callback,
                                         int32_t user);
SCREENOUT_EXPORT int32_t DMM_IsChannelSelected(DMM_HANDLE handle, int32_t channel);
SCREENOUT_EXPORT int32_t DMM_RemoveLUTOption(DMM_HANDLE handle);
SCREENOUT_EXPORT HGLOBAL DMM_UpdateBitmap(DMM_HANDLE handle, HGLOBAL dib);
SCREENOUT_EXPORT HGLOBAL DMM_ScaledBitmap(DMM_HANDLE handle, RECT* source, int32_t zoom,
                                          RECT* size);
SCREENOUT_EXPORT int32_t DMM_SbmapFree(HGLOBAL dib);
/* The rows begin 40 bytes into the block: height x ((3 x width + 3)
 * rounded down to a multiple of 4) bytes. */
SCREENOUT_EXPORT int32_t DMM_SbmapLock(HGLOBAL dib, void** rows, uint32_t* bytes);
SCREENOUT_EXPORT int32_t DMM_SbmapUnlock(HGLOBAL dib);
SCREENOUT_EXPORT int32_t DMM_GetMargin(DMM_HANDLE handle, RECT* margin);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
