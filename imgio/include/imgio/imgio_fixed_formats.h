/* Fenestra, Kontron, Micro Voxel and BioRad PIC files. */
#ifndef IMGIO_IMGIO_FIXED_FORMATS_H
#define IMGIO_IMGIO_FIXED_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fenestra: one plane after a 1024-byte header. The writers keep the
 * plane at the zero position (WriteFEN) or at the position; the region
 * writer numbers one file per plane, the pretest names those that exist. */
IMGIO_API MM_IMAGE_HANDLE ReadFEN(const char* path);
IMGIO_API int32_t WriteFEN(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDFENSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t FM_WriteNDFENSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDFENSlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);

/* Kontron: 8-bit frames after a header of 128-byte blocks; the writer
 * puts one frame per entry of the dimension named "z". No pretest. */
IMGIO_API MM_IMAGE_HANDLE ReadKTN(const char* path);
IMGIO_API int32_t WriteKTN(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDKTNSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t FM_WriteNDKTNSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);

/* Micro Voxel: stacks of 8- or 16-bit frames, rows stored bottom-up. The
 * writers store the display bytes of every plane; WriteNDMVX stacks a
 * region along its first dimension that spans more than one entry, and
 * WriteNDMVXStacks writes one numbered file per stack of a region. */
IMGIO_API MM_IMAGE_HANDLE ReadMVX(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadMVXSlice(const char* path, MM_VECTOR* position);
IMGIO_API int32_t WriteMVX(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t WriteNDMVX(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region);
IMGIO_API int32_t FM_WriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDMVXSlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t WriteNDMVXStacks(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                   int32_t lutDim);
IMGIO_API int32_t PretestWriteNDMVXStacks(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                          int32_t lutDim);

/* BioRad PIC: 8- or 16-bit planes after a 76-byte header, calibrated from
 * lens and magnification. These record no last error: 0 on failure. */
IMGIO_API MM_IMAGE_HANDLE ReadPIC(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadPICSlice(const char* path, MM_VECTOR* position);
IMGIO_API int32_t WritePIC(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDPICSlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t FM_WriteNDPICSlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDPICSlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);

#ifdef __cplusplus
}
#endif

#endif
