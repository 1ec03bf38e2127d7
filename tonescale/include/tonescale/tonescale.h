/* tonescale: display maps of image channels (lookup tables built from a map
 * range and a curve), automatic choice of the range from a plane's
 * histogram, the per-image bit-depth states, and the mapping dialogs'
 * entry points. Every function is extern "C"; images are image store
 * handles, positions MM_VECTORs (by value unless a pointer), results 32-bit.
 *
 * The update thread takes two registered messages (ids through
 * TONESCALE_GetImageUpdateMessageID and RegisterWindowMessage):
 *   "Tonescale Image Update Required."      wParam image, lParam an
 *       MM_VECTOR* allocated with malloc by the poster and freed by the
 *       thread (the poster frees it itself when PostThreadMessage fails);
 *   "Tonescale Saturation Update Required." wParam caption, lParam text,
 *       both NUL-terminated and allocated with malloc by the poster, freed by
 *       the thread. */
#ifndef TONESCALE_TONESCALE_H
#define TONESCALE_TONESCALE_H

#include "imagestore/imagestore.h"

#include <stdint.h>

#ifndef TONESCALE_EXPORT
#define TONESCALE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HWND;
typedef uint32_t HRGN;

/* Maps and tables. */
TONESCALE_EXPORT MM_HANDLE TONESCALE_InitialiseMap(MM_IMAGE_HANDLE image);
TONESCALE_EXPORT MM_HANDLE TONESCALE_InitialiseChannelMap(MM_IMAGE_HANDLE image,
                                                          MM_VECTOR position);

/* Automatic mapping. */
TONESCALE_EXPORT int32_t TONESCALE_AutoMap(MM_IMAGE_HANDLE image, MM_VECTOR position);
TONESCALE_EXPORT int32_t TONESCALE_AutoMapWithRegion(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                     HRGN region);
TONESCALE_EXPORT int32_t TONESCALE_AutoMapDataBufer(MM_IMAGE_HANDLE image, MM_VECTOR position,
                                                    const void* pixels, HRGN region, int32_t live);
TONESCALE_EXPORT int32_t TONESCALE_CalculateMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position);

/* The mapping dialogs. */
TONESCALE_EXPORT int32_t TONESCALE_Mapping(HWND parent, MM_IMAGE_HANDLE image, MM_VECTOR position);
TONESCALE_EXPORT int32_t TONESCALE_CloseDialogue(void);
TONESCALE_EXPORT int32_t TONESCALE_ImageUpdate(MM_IMAGE_HANDLE image, MM_VECTOR* position);

/* Colour ranges: bytes blue, green, red (and the marker, out only). */
TONESCALE_EXPORT int32_t TONESCALE_GetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                                   uint8_t minimum[4], uint8_t maximum[4]);
TONESCALE_EXPORT int32_t TONESCALE_SetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                                   const uint8_t minimum[3],
                                                   const uint8_t maximum[3]);

/* Bit-depth states ("Image Bits" of the image comment). */
TONESCALE_EXPORT int32_t TONESCALE_Set10BitState(MM_IMAGE_HANDLE image, int32_t state);
TONESCALE_EXPORT int32_t TONESCALE_Get10BitState(MM_IMAGE_HANDLE image);
TONESCALE_EXPORT int32_t TONESCALE_Set11BitState(MM_IMAGE_HANDLE image, int32_t state);
TONESCALE_EXPORT int32_t TONESCALE_Get11BitState(MM_IMAGE_HANDLE image);
TONESCALE_EXPORT int32_t TONESCALE_Set14BitState(MM_IMAGE_HANDLE image, int32_t state);
TONESCALE_EXPORT int32_t TONESCALE_Get14BitState(MM_IMAGE_HANDLE image);

/* Automatic-mapping switches and options. */
TONESCALE_EXPORT int32_t TONESCALE_UseROIForAutoMap(void);
TONESCALE_EXPORT int32_t TONESCALE_SetROIForAutoMap(int32_t value);
TONESCALE_EXPORT int32_t TONESCALE_AutoMapOnRegionMouseUp(void);
TONESCALE_EXPORT int32_t TONESCALE_SetAutoMapOnRegionMouseUp(int32_t value);
TONESCALE_EXPORT int32_t TONESCALE_SetAutoMapState(int32_t state);
TONESCALE_EXPORT int32_t TONESCALE_GetSmoothAutoMapEnabled(void);
TONESCALE_EXPORT int32_t TONESCALE_SetSmoothAutoMapEnabled(int32_t value);
TONESCALE_EXPORT int32_t TONESCALE_GetContrastEnhancementAutoMapEnabled(void);
TONESCALE_EXPORT int32_t TONESCALE_SetContrastEnhancementAutoMapEnabled(int32_t value);
TONESCALE_EXPORT int32_t TONESCALE_GetSaturationCount(void);

/* The update thread and the library's life. */
TONESCALE_EXPORT uint32_t TONESCALE_GetImageUpdateThreadID(void);
TONESCALE_EXPORT uint32_t TONESCALE_GetImageUpdateMessageID(void);
TONESCALE_EXPORT int32_t TONESCALE_FinaliseLibrary(void);

/* Kept for older hosts; no effect. */
TONESCALE_EXPORT int32_t TONESCALE_MapData(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
TONESCALE_EXPORT int32_t TONESCALE_UpdateMappingList(uint32_t a, uint32_t b);

/* The dialogs, null until made on the GUI thread (opaque to callers). */
TONESCALE_EXPORT extern void* frm_MapMapping;
TONESCALE_EXPORT extern void* frm_MapRGBMapping;
TONESCALE_EXPORT extern void* frm_MapOptions;
TONESCALE_EXPORT extern void* frm_WaitMessage4;

#ifdef __cplusplus
}
#endif

#endif
