// What a TIFF directory becomes in the image store: the pixel type, the
// LUT size, the sizes of the ND image, and how each row of the file turns
// into a row of a leaf. The readers of whole images, of one plane and of
// one plane's pixels share it, and so do the fuzz targets and benchmarks.
#pragma once

#include "tiff_engine.h"

#include "imagestore/imagestore.h"

#include <cstdint>
#include <vector>

namespace imgio {

enum class RowForm : uint8_t {
    Unpack1, // one byte 0 or 1 per pixel, most significant bit first
    Unpack4, // one byte 0..15 per pixel, high nibble first
    Copy,    // 8, 16 and 32-bit samples as they are
    Rgb24,   // R,G,B (stepping the file's samples) stored B,G,R
    Rgb32,   // R,G,B stored B,G,R in the first three of four bytes
};

enum class LayoutRefusal : uint8_t {
    None,
    Colour36, // 12-bit RGB: the 36-bit reader's file
    Unsupported,
};

struct TiffImageLayout {
    LayoutRefusal refusal = LayoutRefusal::Unsupported;
    int32_t type = MM_8_BIT_GREY;
    uint32_t lutEntries = 256; // n of the LUT ramps and ColorMap
    RowForm form = RowForm::Copy;
    uint32_t fileSamples = 1; // samples per pixel in the file's rows
    uint32_t leafRowBytes = 0;
    MM_VECTOR sizes{}; // dimension 0 width, 1 height, 2..9 from MMHeader
    bool hasHeader = false;
    uint32_t planes = 1; // product of the sizes of dimensions 2 to 9
};

// Bytes per pixel of the store's leaf layout of a type; 0 for the types
// without one.
uint32_t leafBytesPerPixel(int32_t type);

// The decision for the handle's current directory. MMHeader's pixel type
// counts only when its pixels are as wide as the file's (so a header that
// says 8 bits over 16-bit data does not shrink the rows); planar
// configuration 2 and several samples without RGB are refused.
TiffImageLayout decideTiffLayout(const TifDirectory& d);

// True when the file can hold the image the layout declares: uncompressed,
// the first row of the first strip lies in the file (a file cut short after
// it reads with the rest zero); LZW and PackBits, the first plane within the
// codec's largest ratio of its strips' bytes, every plane within that of the
// file's.
bool tiffDataFits(TifHandle& h, const TiffImageLayout& layout);

// One row of the file (rowSize bytes, host byte order) into one leaf row of
// leafRowBytes; never writes past the leaf row nor reads past the file row.
void convertTiffRow(const TiffImageLayout& layout, const uint8_t* fileRow, size_t rowSize,
                    uint8_t* leafRow);

// The LUT of a grey file by its PhotometricInterpretation (taken as 3 when
// a ColorMap is there): entries 0..n-1 replaced in `lut`, the rest kept.
// Returns false for RGB, which has no LUT.
bool tiffLutFor(const TifDirectory& d, uint32_t n, RGBQUAD* lut);

// Reads the rows of the handle's current directory into a plane of the
// layout (height rows of leafRowBytes). A row that cannot be read ends the
// plane: false, with the rows before it converted.
bool readTiffPlane(TifHandle& h, const TiffImageLayout& layout, uint8_t* plane,
                   std::vector<uint8_t>& rowBuffer);
// True when readTiffPlane copies the plane's rows straight from the file
// and every byte of the plane is written unless the file is cut short.
bool tiffPlaneReadPlain(const TifHandle& h, const TiffImageLayout& layout);

} // namespace imgio
