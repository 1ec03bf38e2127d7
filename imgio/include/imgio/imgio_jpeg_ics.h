/* JPEG and Image Cytometry Standard files. */
#ifndef IMGIO_IMGIO_JPEG_ICS_H
#define IMGIO_IMGIO_JPEG_ICS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* JPEG files: one plane, 8-bit grey or 24-bit colour. ReadJPEG gives the
 * new image or 0 (last error 0xC02 with libjpeg's message, or an empty
 * text); WriteJPEG writes the first plane at quality 75 with baseline
 * tables, 1 written or 0 (0xC03). */
IMGIO_API MM_IMAGE_HANDLE ReadJPEG(const char* path);
IMGIO_API int32_t WriteJPEG(const char* path, MM_IMAGE_HANDLE image);

/* Image Cytometry Standard pairs: a text header and its data file (the
 * header's name with ".ids"). ReadICS gives the new image (x, y, z and
 * "Wavelength" channels) or 0 (0xA02); WriteICS writes 8-bit, 12/16-bit,
 * 24-bit colour (as weighted grey) and float images, 1 or 0 (0xA03, no
 * files left). */
IMGIO_API MM_IMAGE_HANDLE ReadICS(const char* path);
IMGIO_API int32_t WriteICS(const char* path, MM_IMAGE_HANDLE image);

#ifdef __cplusplus
}
#endif

#endif
