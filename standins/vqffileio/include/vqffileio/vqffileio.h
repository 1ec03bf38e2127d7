/* vqffileio: reading of the camera's VQF files. The library holds one
 * current file per process: VQFIO_ReadFromFile makes a file current and
 * VQFIO_CloseFile ends it. Every call returns a result code, VQFIO_SUCCESS
 * when it did its work; out-values are written only on success. */
#ifndef VQFFILEIO_VQFFILEIO_H
#define VQFFILEIO_VQFFILEIO_H

#include <stdint.h>

#ifndef VQFFILEIO_API
#define VQFFILEIO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define VQFIO_SUCCESS 22002
#define VQFIO_FORMAT_ERROR 22003
#define VQFIO_FILE_NOT_LOADED 22004
#define VQFIO_FILE_NOT_FOUND 22005
#define VQFIO_FILE_ACCESS_ERROR 22006
#define VQFIO_DATA_NOT_PRESENT 22007
/* Parameter n (counted from 1) is invalid: VQFIO_PARAMETER_INVALID + n. */
#define VQFIO_PARAMETER_INVALID 22100
#define VQFIO_PARAMETER_1_INVALID 22101
#define VQFIO_PARAMETER_2_INVALID 22102
#define VQFIO_PARAMETER_3_INVALID 22103
#define VQFIO_PARAMETER_4_INVALID 22104
#define VQFIO_PARAMETER_5_INVALID 22105
#define VQFIO_PARAMETER_6_INVALID 22106
#define VQFIO_PARAMETER_7_INVALID 22107
#define VQFIO_PARAMETER_8_INVALID 22108

/* The access mode: files are read on demand, frame by frame. */
#define VQFIO_ACCESS_READ 0x40000000u

/* Data sources. */
#define VQFIO_SOURCE_SIGNAL 0x40000000u
#define VQFIO_SOURCE_REFERENCE 0x40000001u
#define VQFIO_SOURCE_BACKGROUND 0x40000002u
#define VQFIO_SOURCE_LIVE 0x40000003u
#define VQFIO_SOURCE_SOURCE 0x40000004u

/* Property types; every value is handed out as text. */
#define VQFIO_PROPERTY_TEXT 0x40000005
#define VQFIO_PROPERTY_FLOAT 0x40000006
#define VQFIO_PROPERTY_DOUBLE 0x40000007
#define VQFIO_PROPERTY_INTEGER 0x40000008

/* Chooses how files are read; must succeed before VQFIO_ReadFromFile. */
VQFFILEIO_API int32_t VQFIO_SetFileAccessMode(uint32_t mode);
/* Makes the file current (closing any file that was); its tables are read
 * and checked here, its frames when asked for. */
VQFFILEIO_API int32_t VQFIO_ReadFromFile(const char* path);
/* Success when a file is current (*loaded = 1), VQFIO_FILE_NOT_LOADED
 * otherwise (*loaded = 0). */
VQFFILEIO_API int32_t VQFIO_IsLoaded(int32_t* loaded);
VQFFILEIO_API int32_t VQFIO_IsDataSourcePresent(uint32_t source, int32_t* present);
VQFFILEIO_API int32_t VQFIO_GetNumberFrames(uint32_t source, uint32_t* frames);
VQFFILEIO_API int32_t VQFIO_GetNumberSubImages(uint32_t source, uint32_t* subImages);
/* The sensor rectangle (inclusive) and binning factors of a sub-image. */
VQFFILEIO_API int32_t VQFIO_GetSubImageInfo(uint32_t source, uint32_t subImage,
                                            uint32_t* firstColumn, uint32_t* firstRow,
                                            uint32_t* lastColumn, uint32_t* lastRow,
                                            uint32_t* binHorizontal, uint32_t* binVertical);
/* Pixels of one frame. */
VQFFILEIO_API int32_t VQFIO_GetFrameSize(uint32_t source, uint32_t* pixels);
/* Fills the buffer with the frame's pixels, row after row; pixels must be
 * the frame size. */
VQFFILEIO_API int32_t VQFIO_GetFrame(uint32_t source, uint32_t frame, float* buffer,
                                     uint32_t pixels);
VQFFILEIO_API int32_t VQFIO_GetPropertyType(uint32_t source, const char* name, int32_t* type);
/* The value as NUL-terminated text; the buffer must hold it with its NUL. */
VQFFILEIO_API int32_t VQFIO_GetPropertyValue(uint32_t source, const char* name, char* buffer,
                                             uint32_t size);
/* Ends the current file; succeeds when none is current. */
VQFFILEIO_API int32_t VQFIO_CloseFile(void);

/* Fault injection for tests of the library's callers: the calls, in the
 * order above. */
enum VQFIO_CALL {
    VQFIO_CALL_SET_FILE_ACCESS_MODE = 0,
    VQFIO_CALL_READ_FROM_FILE,
    VQFIO_CALL_IS_LOADED,
    VQFIO_CALL_IS_DATA_SOURCE_PRESENT,
    VQFIO_CALL_GET_NUMBER_FRAMES,
    VQFIO_CALL_GET_NUMBER_SUB_IMAGES,
    VQFIO_CALL_GET_SUB_IMAGE_INFO,
    VQFIO_CALL_GET_FRAME_SIZE,
    VQFIO_CALL_GET_FRAME,
    VQFIO_CALL_GET_PROPERTY_TYPE,
    VQFIO_CALL_GET_PROPERTY_VALUE,
    VQFIO_CALL_CLOSE_FILE,
    VQFIO_CALL_COUNT
};

/* The call lets `skip` calls pass, then returns `code` once without doing
 * anything. A later fault for the same call replaces this one. Returns
 * VQFIO_PARAMETER_1_INVALID for an unknown call, else VQFIO_SUCCESS. */
VQFFILEIO_API int32_t VQFIO_TestFailCall(int32_t call, int32_t code, uint32_t skip);
/* Removes every pending fault. */
VQFFILEIO_API void VQFIO_TestClearFaults(void);

#ifdef __cplusplus
}
#endif

#endif
