/* AVI files and the frame-rate form. */
#ifndef IMGIO_IMGIO_AVI_H
#define IMGIO_IMGIO_AVI_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Images into AVI files of 8-bit (through the display map, the LUT as
 * colour table), 24 or 32-bit frames, one per plane in leaf order: the
 * whole image (the path's extension becomes ".avi"), the planes of a
 * region, one numbered single-frame file per plane of a region and its
 * pretest, and one plane at a position. 1 written, 0 failed or cancelled
 * (last error set); a failed file is deleted. */
IMGIO_API int32_t WriteAVI(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDAVI(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                             int32_t lutDim);
IMGIO_API int32_t FM_WriteNDAVISlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDAVISlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t WriteNDAVISlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);

/* The stream layer under the writers: WriteAviInit asks for the frame rate
 * and the compression (unless the last save options are reused) and gives
 * 2 ready, 1 cancelled by the user, 0 failed; WriteAviAddFrame gives 2 or
 * 0; WriteAviClose releases everything (also after a failed or cancelled
 * WriteAviInit) and gives 2. GetAVIError writes the text of the last
 * AVIFile result into a buffer of at least 64 bytes (nothing for a result
 * it does not know). */
IMGIO_API int32_t WriteAviInit(const char* path, int32_t width, int32_t height, int32_t bits,
                               MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteAviAddFrame(const void* bits, int32_t bytes, int32_t index);
IMGIO_API int32_t WriteAviClose(void);
IMGIO_API void GetAVIError(char* text);

#ifdef __cplusplus
}
#endif

#endif
