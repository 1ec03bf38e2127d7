/* rasterkit: raster utilities for the outside imaging application. Pictures
 * move between the image store, device-independent bitmaps and the screen
 * (capture, conversion, rendering through the display map and LUT, burning
 * through a mask, colour wedges, LUTs as 16-bit triplets and ASCII LUT
 * files, cursor confinement), and the first plane of an image is measured
 * (pixel values, elliptical region statistics, histograms, two-colour
 * scatter plots).
 *
 * Sizes and coordinates are 16-bit values: each such argument is a 32-bit
 * int of which the low 16 bits are used, sign-extended. Bitmaps are packed
 * DIBs in movable global memory (GlobalAlloc), owned by the caller. Every
 * export runs on the caller's thread; the capture exports on the GUI
 * thread. */
#ifndef RASTERKIT_RASTERKIT_H
#define RASTERKIT_RASTERKIT_H

#include <stdint.h>

#ifndef RASTERKIT_EXPORT
#define RASTERKIT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* One LUT entry as three int16 values; only the low 8 bits are used when a
 * value goes into a LUT. */
typedef struct LUT_INT16_RGB_ENTRY {
    int16_t Red;
    int16_t Green;
    int16_t Blue;
} LUT_INT16_RGB_ENTRY;

typedef struct LUT_INT16_RGB {
    LUT_INT16_RGB_ENTRY Entry[256];
} LUT_INT16_RGB;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(LUT_INT16_RGB) == 1536, "LUT_INT16_RGB layout");
#else
_Static_assert(sizeof(LUT_INT16_RGB) == 1536, "LUT_INT16_RGB layout");
#endif

/* What UPDATEDIBLUT answers when the copy of the colour table cannot be
 * locked (no global block ever has this handle). */
#define RASTERKIT_COPY_NOT_LOCKED 0xFFFEu
/* What UPDATEDIBLUT answers when the bitmap cannot be used (-1). */
#define RASTERKIT_DIB_NOT_LOCKED 0xFFFFFFFFu

/* Bitmap utilities. */
RASTERKIT_EXPORT int32_t CAPTURECURSOR(int32_t left, int32_t top, int32_t right, int32_t bottom);
RASTERKIT_EXPORT int32_t GETINTLUT(uint32_t image, LUT_INT16_RGB* out);
RASTERKIT_EXPORT int32_t SETINTLUT(uint32_t image, const LUT_INT16_RGB* lut);
RASTERKIT_EXPORT int32_t SAVELUTFILE(const char* path, const LUT_INT16_RGB* lut);
RASTERKIT_EXPORT int32_t READLUTFILE(const char* path, LUT_INT16_RGB* out);
RASTERKIT_EXPORT uint32_t MAKEWEDGE(int32_t orientation, const LUT_INT16_RGB* lut);
RASTERKIT_EXPORT uint32_t UPDATEDIBLUT(uint32_t dib, const LUT_INT16_RGB* lut);
RASTERKIT_EXPORT int32_t CREATEMEMDIB(uint32_t* out, int32_t width, int32_t height,
                                      uint32_t window);
RASTERKIT_EXPORT int32_t DIBFROMPIC(uint32_t* out, int32_t width, int32_t height, uint32_t dc);
RASTERKIT_EXPORT uint32_t DFP(int32_t width, int32_t height, uint32_t dc);
RASTERKIT_EXPORT uint32_t DIBToMMim(uint32_t dib, int32_t mode);
RASTERKIT_EXPORT uint32_t BIT8TOBIT24(uint32_t image);
RASTERKIT_EXPORT uint32_t CREATE24DIB(uint32_t image);
RASTERKIT_EXPORT int32_t ANNOTATEDIB(uint32_t target, uint32_t picture, uint32_t mask);
RASTERKIT_EXPORT uint32_t PICTOMMIM(int32_t mode, int32_t width, int32_t height, uint32_t dc,
                                    int32_t pixelMode, uint32_t image, uint32_t mask);

/* Plots and region statistics. */
RASTERKIT_EXPORT int32_t ImageIntensity(uint32_t image, int32_t x, int32_t y, int16_t* red,
                                        int16_t* green, int16_t* blue, float* value);
RASTERKIT_EXPORT int32_t ANALYSEROI(uint32_t image, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t* mean, int32_t* meanGreen,
                                    int32_t* meanBlue, double* deviation, double* deviationGreen,
                                    double* deviationBlue, float* floatMean, int32_t* count);
RASTERKIT_EXPORT int32_t ROI_GETMAXMIN(uint32_t image, int32_t x, int32_t y, int32_t width,
                                       int32_t height, double* min, double* minGreen,
                                       double* minBlue, double* max, double* maxGreen,
                                       double* maxBlue);
RASTERKIT_EXPORT int32_t IMAGEHISTOGRAM(uint32_t image, int32_t* counts);
RASTERKIT_EXPORT uint32_t BiVarPlot(uint32_t image, int32_t pair);
RASTERKIT_EXPORT int32_t BiVarPlot2(uint32_t image, uint32_t* plotRedGreen, uint32_t* plotRedBlue,
                                    uint32_t* plotGreenBlue);

#ifdef __cplusplus
}
#endif

#endif
