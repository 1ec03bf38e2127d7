/*
 * Passes calls under the older names on to the tonescale library, checking no handle, pointer or
 * range and keeping no state, so a refusal is whatever the TONESCALE_ function returns.
 */
#include "tonecompat/tonecompat.h"

#include "tonescale/tonescale.h"

extern "C" {

int32_t MAP_Mapping(HWND parent, MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return TONESCALE_Mapping(parent, image, position);
}

int32_t MAP_CalculateMinMax(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return TONESCALE_CalculateMinMax(image, position);
}

MM_HANDLE MAP_InitialiseMap(MM_IMAGE_HANDLE image) {
    return TONESCALE_InitialiseMap(image);
}

MM_HANDLE MAP_InitialiseChannelMap(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return TONESCALE_InitialiseChannelMap(image, position);
}

int32_t MAP_AutoMap(MM_IMAGE_HANDLE image, MM_VECTOR position) {
    return TONESCALE_AutoMap(image, position);
}

int32_t MAP_GetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position, uint8_t minimum[4],
                            uint8_t maximum[4]) {
    // Array parameters are plain pointers, so the compiler does not catch a buffer of three. The
    // fourth element gets written as well: the colour test reads 1 there.
    return TONESCALE_GetMappingRange(image, position, minimum, maximum);
}

int32_t MAP_SetMappingRange(MM_IMAGE_HANDLE image, MM_VECTOR* position, const uint8_t minimum[3],
                            const uint8_t maximum[3]) {
    return TONESCALE_SetMappingRange(image, position, minimum, maximum);
}

int32_t MAP_CloseDialogue(void) {
    return TONESCALE_CloseDialogue();
}

// The arguments are unnamed because the answer does not depend on them.
int32_t MAP_MapData(uint32_t, uint32_t, uint32_t, uint32_t) {
    return 0;
}

int32_t MAP_UpdateMappingList(uint32_t, uint32_t) {
    return 1;
}
}
