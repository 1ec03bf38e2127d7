/* Photometrics, Princeton SPE, MIF, user-defined raw and Visilog files. */
#ifndef IMGIO_IMGIO_CAMERA_FORMATS_H
#define IMGIO_IMGIO_CAMERA_FORMATS_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Photometrics files: one 16-bit plane after a 172-byte header. The
 * reader gives a 16-bit grey image; the writer takes the first plane of a
 * 12- or 16-bit grey image (another type is refused with a message box);
 * the slice writer one plane, refusing other types silently; the region
 * writer and pretest are those of the numbered slice saves. None records a
 * last error. */
IMGIO_API MM_IMAGE_HANDLE ReadPMI(const char* path);
IMGIO_API int32_t WritePMI(const char* path, MM_IMAGE_HANDLE image);
IMGIO_API int32_t WriteNDPMISlices(const char* path, MM_IMAGE_HANDLE image, MM_VECTOR* position);
IMGIO_API int32_t FM_WriteNDPMISlices(const char* path, MM_IMAGE_HANDLE image, MM_NDROI* region,
                                      int32_t lutDim);
IMGIO_API int32_t FM_PretestWriteNDPMISlices(const char* path, MM_IMAGE_HANDLE image,
                                             MM_NDROI* region, int32_t lutDim);

/* MIF (8-bit, 10-byte header), Visilog (8-bit, 76-byte header) and raw
 * files laid out as the user describes them in USERDEFDLGBOX (0 also when
 * the dialog is cancelled). None records a last error. */
IMGIO_API MM_IMAGE_HANDLE ReadMIF(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadVLG(const char* path);
IMGIO_API MM_IMAGE_HANDLE ReadUSR(const char* path);
/* The procedure of USERDEFDLGBOX: dialog window, message, wParam, lParam. */
IMGIO_API int32_t UserDefDlgProc(uint32_t dialog, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam);

/* Reverses the byte order of each pixel of `length` bytes in place: 2 bytes
 * are exchanged, of 3 the first and third, 4 are reversed; 1 byte per pixel
 * (or any other size) changes nothing. A last partial pixel is left as it
 * is. */
IMGIO_API void SwapPixelBytes(void* bytes, uint32_t length, int32_t bytesPerPixel);

#ifdef __cplusplus
}
#endif

#endif
