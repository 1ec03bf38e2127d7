// The Fenestra file layout: a 1024-byte header (extent, calibration, grey
// axis, colour table, pixel code) and one plane, plain or as run-length
// coded rows of one byte per pixel.
#pragma once

#include "fixed_source.h"

#include "imagestore/imagestore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace imgio {

constexpr size_t kFenHeaderSize = 1024;
constexpr int16_t kFenPlainMagic = 1955;
constexpr int16_t kFenCodedMagic = 1956;

struct FenPixelCode {
    uint8_t code;
    int32_t type;
    uint32_t bytesPerPixel;
    double displayMax;
};

// The row of a pixel code or of an image type; null outside the table.
const FenPixelCode* fenCodeOf(uint8_t code);
const FenPixelCode* fenCodeOfType(int32_t type);

struct FenHeader {
    int16_t magic = 0;
    int32_t width = 0, height = 0; // from the extent, may be 0 or negative
    float xres = 0, yres = 0, gres = 0;
    std::string xyUnits, greyUnits;
    std::array<RGBQUAD, 256> lut{};
    uint8_t code = 0;
    float gamma = 0, offset = 0;
};

enum class FenRefusal { None, NotFenestra, BadSize };

FenHeader fenParseHeader(const uint8_t* bytes);
// Why a header cannot be read: magic or pixel code outside the tables,
// or an extent that gives no pixels.
FenRefusal fenCheckHeader(const FenHeader& h);

// The header the writer puts in front of a plane; only the named fields
// are set.
struct FenWriteFields {
    uint32_t width = 0, height = 0;
    double xres = 0, yres = 0, gres = 0;
    std::string xUnits, greyUnits, fileName;
    std::array<RGBQUAD, 256> lut{};
    uint8_t code = 0;
    double gamma = 0, offset = 0, mapMax = 0, mapMin = 0;
    int32_t mapType = 0;
};
std::array<uint8_t, kFenHeaderSize> fenBuildHeader(const FenWriteFields& f);

// Decodes run-length coded rows from the source into a plane of `height`
// rows of rowBytes bytes. Rows follow one another in the plane; a record's
// row number only decides when the rows end (when the number + 2 passes
// the height). Nothing is written outside the plane: runs beyond the row
// are cut, rows beyond the plane and data beyond the file end the decoding.
// Rows not decoded stay zero.
void fenDecodeCodedRows(fixedio::ByteSource& source, uint8_t* plane, size_t rowBytes,
                        uint32_t height);

} // namespace imgio
