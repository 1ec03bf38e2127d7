// How much image a file can hold: the one bound every reader applies to the
// sizes a file declares before it makes an image of them, so that a small
// file never becomes gigabytes of store.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>

namespace imgio {

// How a file stores its pixels, and so how many image bytes one byte of the
// file can give at most (see readBoundRatio for each ratio and its reason).
enum class DataCoding : uint8_t {
    Plain,          // pixels as they are (rows of the image, a format's own order)
    PackBits,       // TIFF PackBits and the Fenestra coded rows
    Lzw,            // TIFF and LSM LZW, either bit order
    TargaRunLength, // Targa run-length packets, expanded to 24-bit colour
    Deflate,        // gzip data of ICS files
    JpegHuffman,    // JPEG with Huffman entropy coding, 8-bit output
    JpegArithmetic, // JPEG with arithmetic entropy coding, 8-bit output
};

// The largest number of image bytes one coded byte can give; 1 for plain
// data, whose bound is the first row instead.
uint64_t readBoundRatio(DataCoding coding);

// Bytes of an image of these sizes and pixel type; UINT64_MAX when the
// product does not fit or the type has no size.
uint64_t declaredImageBytes(const MM_VECTOR& sizes, int32_t type);
uint64_t declaredImageBytes(uint64_t width, uint64_t height, uint64_t planes, int32_t type);

// Plain data: at least the first row of the first plane lies in the file (a
// file cut short after it reads with the rest zero).
bool plainDataFits(uint64_t fileBytes, uint64_t dataStart, uint64_t firstRowBytes);

// Coded data: the declared image bytes can come from the coded bytes the
// file holds at the coding's largest ratio.
bool codedDataFits(uint64_t imageBytes, uint64_t codedBytes, DataCoding coding);

// The multiple of its input an accepted image may reach: the coding's ratio,
// or for plain data 8 times the image's rows of all planes (one row in the
// file, widened at most 8 times).
// The fuzz targets hold every accepted image to it.
bool imageWithinInputBound(uint64_t imageBytes, uint64_t inputBytes, uint64_t rowsOfAllPlanes,
                           DataCoding coding);

} // namespace imgio
