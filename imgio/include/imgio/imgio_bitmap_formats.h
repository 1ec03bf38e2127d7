/* Windows bitmaps, Targa and Olympus GB200 files. */
#ifndef IMGIO_IMGIO_BITMAP_FORMATS_H
#define IMGIO_IMGIO_BITMAP_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Windows bitmap files: a file into a new image (1, 4 and 8 bits as 8-bit
 * grey with the palette as LUT, 24 and 32 bits as 24-bit colour), and the
 * first plane of an image into a file as the display shows it. */
IMGIO_API MM_IMAGE_HANDLE ReadDIB(const char* path);
IMGIO_API int32_t WriteDIB(const char* path, MM_IMAGE_HANDLE image);
/* The bitmap members of the ND slice family: one plane into a file, one
 * numbered file per plane of a region, and the overwrite pretest. */
IMGIO_API int32_t WriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t FM_WriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDDIBSlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);

/* Targa files (every kind as 24-bit colour); no last error is set. */
IMGIO_API MM_IMAGE_HANDLE ReadTGA(const char* path);

/* Olympus GB200 files with their ".com" companion: the whole file as an
 * 8-bit ND image, or one plane (section or time point of one channel). */
IMGIO_API MM_IMAGE_HANDLE ReadGB200(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadGB200Slice(const char* path, MM_VECTOR* position);

#ifdef __cplusplus
}
#endif

#endif
