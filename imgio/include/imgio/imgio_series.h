/* File series (Multi-Load) and wavelength, time and Z series import. */
#ifndef IMGIO_IMGIO_SERIES_H
#define IMGIO_IMGIO_SERIES_H

#include "imgio/imgio.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* What a series import reads: which axes the series has, where its files
 * are and how their names and calibration read. Texts are zero-terminated
 * within their arrays (a text filling its array is read up to its end). */
typedef struct FM_IMPORT_REQUEST {
    int32_t WavelengthFlag;
    int32_t TimeFlag;
    int32_t ZFlag;
    char ImageName[256];
    char Folder[1024];
    char Pattern[256];
    int32_t WavelengthCount;
    int32_t Reserved;
    int32_t ZCount;
    int32_t FirstTime;
    int32_t FirstZ;
    char WavelengthNames[8][32];
    int32_t WavelengthValues[8];
    char TimeTag[32];
    char TimeUnits[64];
    double TimeResolution;
    double TimeOrigin;
    char ZTag[32];
    char ZUnits[64];
    double ZResolution;
    double ZOrigin;
} FM_IMPORT_REQUEST;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FM_IMPORT_REQUEST) == 2080, "FM_IMPORT_REQUEST is 2080 bytes");
static_assert(offsetof(FM_IMPORT_REQUEST, WavelengthCount) == 1548 &&
                  offsetof(FM_IMPORT_REQUEST, WavelengthNames) == 1568 &&
                  offsetof(FM_IMPORT_REQUEST, TimeTag) == 1856 &&
                  offsetof(FM_IMPORT_REQUEST, TimeResolution) == 1952 &&
                  offsetof(FM_IMPORT_REQUEST, ZTag) == 1968 &&
                  offsetof(FM_IMPORT_REQUEST, ZOrigin) == 2072,
              "FM_IMPORT_REQUEST layout");
#endif

/* The new image built from the request's files; 0 when nothing was built,
 * 1 (nothing done) when no axis is asked for. */
IMGIO_API MM_IMAGE_HANDLE Import3rdPartyImage(const FM_IMPORT_REQUEST* request);

#ifdef __cplusplus
}
#endif

#endif
