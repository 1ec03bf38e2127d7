/* The save road: writes by save type, pretests, the single-file size limit and split saves. */
#ifndef IMGIO_IMGIO_SAVE_H
#define IMGIO_IMGIO_SAVE_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's file record of imgio_open.h. */
typedef struct FM_FILE_RECORD FM_FILE_RECORD;

/* Writes of the image (or a region of it) to the record's FileName in the
 * format of its SaveExt; 1 when written, 0 when refused, cancelled or
 * failed (the reason in the last error). Types 12, 13, 14 and 16 move
 * FileName into a new dated sub-folder. A description file is written
 * beside a saved file. */
IMGIO_API int32_t FM_WriteImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image);
IMGIO_API int32_t FM_WriteNDImageSlices(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                        MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t FM_WriteNDImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                  int32_t lutDim);
/* 1 when none of the files the region write would make exists; else 0 with
 * the files named in the last error text. */
IMGIO_API int32_t FM_PretestWriteNDImageSlices(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                               MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDImage(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                         MM_NDROI* region, int32_t lutDim);
/* The description file of the image beside the record's FileName. */
IMGIO_API int32_t FM_SaveImageHeader(FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                     int32_t saveType);
/* The save dialog (owner: a window handle, 0 for none), then the write. */
IMGIO_API int32_t FM_SaveImage(uint32_t owner, FM_FILE_RECORD* record, MM_IMAGE_HANDLE image);
IMGIO_API int32_t FM_SaveNDImageSlices(uint32_t owner, FM_FILE_RECORD* record,
                                       MM_IMAGE_HANDLE image, MM_NDROI* region, int32_t lutDim);
IMGIO_API int32_t FM_SaveNDImage(uint32_t owner, FM_FILE_RECORD* record, MM_IMAGE_HANDLE image,
                                 MM_NDROI* region, int32_t lutDim);

/* The single-file size limit of multi-image TIFF saves: the limit in bytes
 * from ZQ.INI (2000 MiB unless a value of 1..2000 MiB is stored), and the
 * modal form in which the user sets it. Both give 1. */
IMGIO_API int32_t FM_GetMaximumFileSavingSize(uint32_t* bytes);
IMGIO_API int32_t DisplaySetLimitForm(void);
/* The form of DisplaySetLimitForm; null until it is first shown. */
IMGIO_API extern void* frmSetLimit;

/* Split saves. The checks set each flag to 1 when the image is to be split
 * along that extract dimension, and the time points per file of the time
 * axes; they give 1 when every file then stays under the limit (bytes, low
 * and high 32 bits). The saves write one TIFF file per combination of the
 * split dimensions' indices (save types 7, 8 and 14) and give 1 when all
 * were written. */
IMGIO_API int32_t FM_CheckImageDimsToSplit2(uint32_t limitLow, uint32_t limitHigh,
                                            MM_IMAGE_HANDLE image, int32_t saveType, int32_t* well,
                                            int32_t* montage, int32_t* field, int32_t* time,
                                            int32_t* wavelength, int32_t* z, int32_t* emex,
                                            int32_t* time1, int32_t* framesTime,
                                            int32_t* framesTime1);
IMGIO_API int32_t FM_CheckImageDimsToSplit(uint32_t limitLow, uint32_t limitHigh,
                                           MM_IMAGE_HANDLE image, int32_t saveType, int32_t* well,
                                           int32_t* montage, int32_t* field, int32_t* time,
                                           int32_t* wavelength, int32_t* z, int32_t* emex,
                                           int32_t* framesTime);
IMGIO_API int32_t FM_SaveSplitImage2(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                                     int32_t well, int32_t montage, int32_t field, int32_t time,
                                     int32_t wavelength, int32_t z, int32_t emex, int32_t time1,
                                     int32_t framesTime, int32_t framesTime1);
IMGIO_API int32_t FM_SaveSplitImage(const char* path, MM_IMAGE_HANDLE image, int32_t saveType,
                                    int32_t well, int32_t montage, int32_t field, int32_t time,
                                    int32_t wavelength, int32_t z, int32_t emex,
                                    int32_t framesTime);

/* The whole image as LZW-compressed TIFF under the size limit. */
IMGIO_API int32_t WriteTIFLZW(const char* path, MM_IMAGE_HANDLE image);

#ifdef __cplusplus
}
#endif

#endif
