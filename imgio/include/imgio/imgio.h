/* imgio: the image file library. Its exported C interface: the last error,
 * the host's progress callbacks, the shared save flag and the load-time
 * state. Every export keeps its name and argument order; handles are the
 * image store's 32-bit handles. */
#ifndef IMGIO_IMGIO_H
#define IMGIO_IMGIO_H

#include "imagestore/imagestore.h"

#include <stdint.h>

#ifndef IMGIO_API
#define IMGIO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Generic error codes; a format's codes are its base plus a kind. */
#define FM_ERR_NONE 0
#define FM_ERR_CANT_OPEN_FILE 1
#define FM_ERR_UNSUPPORTED 4
#define FM_ERR_INVALID_ROI 8

typedef enum FM_ERROR_BASE {
    FM_ERROR_DIB = 0x100,
    FM_ERROR_FEN = 0x200,
    FM_ERROR_GB200 = 0x300,
    FM_ERROR_KTN = 0x400,
    FM_ERROR_MVX = 0x500,
    FM_ERROR_TIF = 0x600,
    FM_ERROR_SPE = 0x700,
    FM_ERROR_AVI = 0x900,
    FM_ERROR_ICS = 0xA00,
    FM_ERROR_LSM = 0xB00,
    FM_ERROR_JPEG = 0xC00
} FM_ERROR_BASE;

typedef enum FM_ERROR_KIND {
    FM_ERR_CANCELLED = 0,
    FM_ERR_OPEN = 1,
    FM_ERR_READ = 2,
    FM_ERR_WRITE = 3,
    FM_ERR_FORMAT = 4,
    FM_ERR_CREATE = 5,
    FM_ERR_LOCK = 6,
    FM_ERR_SOURCE = 7,
    FM_ERR_WRITE_OPEN = 9
} FM_ERROR_KIND;

/* The file types of the open road (a record's OpenExt) and of the save
 * road (its SaveExt). */
typedef enum FM_OPEN_TYPE {
    FM_OPEN_PIC = 1,
    FM_OPEN_DIB = 2,
    FM_OPEN_FEN = 3,
    FM_OPEN_KTN = 4,
    FM_OPEN_MVX = 5,
    FM_OPEN_MIF = 6,
    FM_OPEN_PMI = 7,
    FM_OPEN_TGA = 8,
    FM_OPEN_TIF = 9,
    FM_OPEN_USR = 10,
    FM_OPEN_VLG = 11,
    FM_OPEN_ALL = 12,
    FM_OPEN_GB200 = 13,
    FM_OPEN_PI = 14,
    FM_OPEN_AVI = 16,
    FM_OPEN_ICS = 17,
    FM_OPEN_LSM = 18,
    FM_OPEN_JPEG = 19,
    FM_OPEN_MULTILOAD = 20,
    FM_OPEN_VQF = 21,
    FM_OPEN_STK = 22
} FM_OPEN_TYPE;

typedef enum FM_SAVE_TYPE {
    FM_SAVE_PIC = 1,
    FM_SAVE_DIB = 2,
    FM_SAVE_FEN = 3,
    FM_SAVE_KTN = 4,
    FM_SAVE_MVX = 5,
    FM_SAVE_PMI = 6,
    FM_SAVE_TIF = 7,
    FM_SAVE_TIF_LZW = 8,
    FM_SAVE_AVI = 9,
    FM_SAVE_ICS = 10,
    FM_SAVE_JPEG = 11,
    FM_SAVE_TIF_SINGLES = 12,
    FM_SAVE_TIF824_SINGLES = 13,
    FM_SAVE_TIF824 = 14,
    FM_SAVE_TIF_SINGLES_NOMETA = 16
} FM_SAVE_TYPE;

/* The AVI frame-rate form; null until the AVI writer creates it. */
IMGIO_API extern void* frm_FrameDialog;

IMGIO_API int32_t FM_GetLastError(void);
/* Copies at most len characters of the last error text (NUL-filled when
 * shorter, unterminated when the text has len characters or more) and
 * returns the code. dst must hold len characters. */
IMGIO_API int32_t FM_GetLastErrorMessage(char* dst, int32_t len);
IMGIO_API int32_t FM_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK text,
                                               MM_PROGRESS_PERCENT_CALLBACK percent);
IMGIO_API int32_t FM_RegisterProgressAbortFunction(MM_PROGRESS_ABORT_CALLBACK abort);

/* TIFF files into images: the whole file as an ND image, one plane as a
 * new image, or one plane's pixels into a buffer of the leaf layout.
 * A file that this library wrote keeps its dimensions. A multi-page file
 * that another program wrote (no header of this library) reads as its
 * first page alone: a one-plane image. ReadTIFSlice and ReadTIFSliceData
 * of a position the file does not hold (a later page of such a file, a
 * plane past the last) return 0 with last error 0x602, make no image and
 * leave the buffer as it was. */
IMGIO_API MM_IMAGE_HANDLE ReadTIF(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadTIFSlice(const char* path, MM_VECTOR* position);
IMGIO_API int32_t ReadTIFSliceData(const char* path, MM_VECTOR* position, void* buffer);

/* Images into TIFF files: the whole image into one file, one file per
 * plane (with or without the comment and user field), and the first
 * dimension 2..9 whose name starts with the prefix (-1 when none). */
IMGIO_API int32_t WriteTIF(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteTIFSNG(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteTIFSNGNoMeta(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t FindDimByPrefix(const char* prefix, MM_IMAGE_HANDLE image);

/* Numbered one-plane files of a region (8/24-bit, as the display shows
 * them), their pretest, and the one-plane writer; the path helpers the
 * numbering uses. */
IMGIO_API int32_t FM_WriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t WriteNDTIFSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t SplitPathForNumbering(char* path, MM_VECTOR sizes, char* base, char* extension);
IMGIO_API int32_t FileExists(const char* path);

/* A plane in display bytes, in a movable memory block the caller frees:
 * 8 bits per pixel through the map table for grey, 24 or 32 bits with red
 * and blue exchanged for colour; 0 on failure. */
IMGIO_API uint32_t ConvertSliceTo8Bit(MM_IMAGE_HANDLE image, MM_VECTOR* position);

/* A region into one multi-directory file (its dimensions compacted), with
 * or without LZW; the pretests answer 1 when the path does not exist. */
IMGIO_API int32_t WriteNDTIF(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                             int32_t lutDim);
IMGIO_API int32_t WriteNDTIFLZW(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                int32_t lutDim);
IMGIO_API int32_t PretestWriteNDTIF(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                    int32_t lutDim);
IMGIO_API int32_t PretestWriteNDTIFLZW(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                       int32_t lutDim);
/* One part of a split save: from leaves (types 7, 8) or from display
 * bitmaps (type 14, whose last argument is not used). */
IMGIO_API int32_t WriteSplitPartTIF(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                    int32_t channelDim);
IMGIO_API int32_t WriteSplitPartTIF824(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                       int32_t channelDim, int32_t unused);
/* 8/24-bit files, one per plane: of a region, of the whole image (named
 * after the plane's indices), and of the whole image as split parts. */
IMGIO_API int32_t WriteTIF824Files(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                   int32_t lutDim);
IMGIO_API int32_t WriteTIF824BIT(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteTIF_824bit_singles(char* path, MM_IMAGE_HANDLE image);

IMGIO_API int32_t FM_IsUseLastSaveOptions(void);
IMGIO_API int32_t FM_SetUseLastSaveOptions(int32_t value);

#ifdef __cplusplus
}
#endif

/* The open and save roads and the formats, one header each. */
#include "imgio/imgio_avi.h"
#include "imgio/imgio_bitmap_formats.h"
#include "imgio/imgio_camera_formats.h"
#include "imgio/imgio_fixed_formats.h"
#include "imgio/imgio_jpeg_ics.h"
#include "imgio/imgio_lsm_stk.h"
#include "imgio/imgio_open.h"
#include "imgio/imgio_save.h"
#include "imgio/imgio_series.h"
#include "imgio/imgio_vqf.h"

#endif
