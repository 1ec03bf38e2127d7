// Two-colour scatter plots of a 24-bit colour plane: pair 0 counts at
// column green, row red; pair 1 column blue, row red; pair 2 column blue,
// row green.
#pragma once

#include <cstdint>

#include "imagestore/images.h"
#include "platform/global_memory.h"

namespace rasterkit {

// A zero-filled 256 x 256 8-bit DIB (row 0 at the bottom) with the pair's
// ramp as colour table (pair 0 red and green, 1 red and blue, 2 green and
// blue; another pair a black table and no counts), counts stopping at 255.
// 0 for an image that is no 24-bit colour image, no memory or a plane that
// cannot be read.
HGLOBAL ScatterPlotDib(MM_IMAGE_HANDLE image, int pair);

// The three plots as new 256 x 256 MM_8_BIT_GREY images with the pairs'
// ramps as LUTs, from the pixels of the first 256 rows and columns inside
// the plane; counts wrap from 255 to 0. False (nothing made) for an image
// that is no 24-bit colour image or any failure.
bool ScatterPlotImages(MM_IMAGE_HANDLE image, MM_IMAGE_HANDLE (&plots)[3]);

} // namespace rasterkit
