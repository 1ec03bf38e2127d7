/* stackxform: reductions of image-store ND images along one of their leaf
 * dimensions (sums, averages, differences, de-interlacing ...), each into a
 * new image that the caller owns. Every export runs on the caller's thread,
 * one call at a time, and reports progress through the progress boxes. */
#pragma once

#include "imagestore/imagestore.h"

#include <stdint.h>

#ifndef STACKXFORM_EXPORT
#define STACKXFORM_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reduces `image` along `dimension` (2 to 9) with the operation that
 * `operation` names, grouping `range` planes (at least 1; a negative range
 * takes the whole dimension) in consecutive blocks ("Lumped") or in a window
 * moving by one plane ("Running"); names and modes ignore case.
 *
 * `operation` is an operation name ("Sum", "Average", "Differentiate",
 * "Brightest", "Darkest", "BrightestEncoding", "DarkestEncoding",
 * "DeInterlace"), optionally followed by "." and a result mode ("Clipped",
 * "Modulus", "Signed", each possibly followed by ".Inv"; "Modulus" when
 * none is given). The text is split in place: its first "." is overwritten
 * with the terminator, so after the call it holds the operation name alone.
 * It must therefore be writable: never pass a string literal. The result
 * mode has no effect on Brightest, Darkest and their encodings.
 *
 * Brightest and Darkest keep the source's pixel type. The encodings give a
 * 32-bit float image holding, per pixel, the calibrated position along the
 * dimension (stamp position x resolution + origin) of the earliest plane
 * with the extreme, 0 where no plane passes the start value; a colour
 * source gives three, named after the source with the operation and
 * "Blue", "Green" or "Red" (e.g. "<name>_LumpedBrightestEncodingGreen"):
 * the blue one is returned, the others stay in the image list.
 *
 * Returns the new image's handle, or 0 when a text, the handle, its pixel
 * type (8-bit binary, 8-bit grey, 12-bit, 16-bit, 24-bit colour and 32-bit
 * float are handled), the dimension or the range is refused, when the user
 * cancels or when the operation fails; no image, locked plane or progress
 * box is left behind then. The sixth argument is not read. */
STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_ProcessImage(MM_IMAGE_HANDLE image, int32_t dimension,
                                                  char* operation, int32_t range, const char* mode,
                                                  int32_t unused);

/* Calcium concentration from a ratio image: a new 32-bit float image of
 * the planes of `image` in `range` (start and end index per dimension 2 to
 * 9, inclusive; an end below its start takes the start alone; entries 0 and
 * 1 are not read: planes are taken whole), each pixel (a colour pixel by
 * its luminance) looked up in a table of 16384 values of the equation over
 * the ratio bounds, given in either order. Ratios outside the bounds take
 * the nearer bound. The grey axis is named `Name` (15 characters kept) in
 * `Units` (63 kept); every plane keeps its source plane's stamp.
 *
 * Almers and Neher: KStar (R - R0) / (R1 - R). Grynkiewicz, Poenie and
 * Tsien: Kd (R - RMin) / (RMax - R) times the larger of Sf2 and Sb2 over
 * the smaller.
 *
 * Returns 0, leaving nothing in the store, when the range is missing or
 * leaves the image, the bounds are equal, the table cannot be made or the
 * user cancels. */
STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_ANTransformImage(MM_IMAGE_HANDLE image, double R0, double R1,
                                                      double KStar, char* Name, char* Units,
                                                      MM_NDROI* range);
STACKXFORM_EXPORT MM_IMAGE_HANDLE ND_GPTTransformImage(MM_IMAGE_HANDLE image, double RMin,
                                                       double RMax, double Sf2, double Sb2,
                                                       double Kd, char* Name, char* Units,
                                                       MM_NDROI* range);

#ifdef __cplusplus
}
#endif
