/* tonecompat: the older MAP_ names of the mapping interface. Each forwards
 * its arguments unchanged to the TONESCALE_ function of the same name and
 * hands its result back; MAP_MapData and MAP_UpdateMappingList are fixed
 * answers kept for old callers. */
#ifndef TONECOMPAT_TONECOMPAT_H
#define TONECOMPAT_TONECOMPAT_H

#include "imagestore/imagestore.h"

#include <stdint.h>

#ifndef TONECOMPAT_EXPORT
#define TONECOMPAT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HWND;

TONECOMPAT_EXPORT int32_t MAP_Mapping(HWND parent, MM_IMAGE_HANDLE image, MM_VECTOR position);
TONECOMPAT_EXPORT int32_t MAP_CalculateMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position);
TONECOMPAT_EXPORT MM_HANDLE MAP_InitialiseMap(MM_IMAGE_HANDLE image);
TONECOMPAT_EXPORT MM_HANDLE MAP_InitialiseChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position);
TONECOMPAT_EXPORT int32_t MAP_AutoMap(MM_IMAGE_HANDLE image, MM_VECTOR position);
TONECOMPAT_EXPORT int32_t MAP_GetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                              uint8_t minimum[4], uint8_t maximum[4]);
TONECOMPAT_EXPORT int32_t MAP_SetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position,
                                              const uint8_t minimum[3], const uint8_t maximum[3]);
TONECOMPAT_EXPORT int32_t MAP_CloseDialogue(void);
TONECOMPAT_EXPORT int32_t MAP_MapData(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
TONECOMPAT_EXPORT int32_t MAP_UpdateMappingList(uint32_t a, uint32_t b);

#ifdef __cplusplus
}
#endif

#endif
