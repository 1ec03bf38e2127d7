// The pixel-type decision of the TIFF readers and their one row converter.
#include "tiff_image_layout.h"

#include "read_bound.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// The pixel types whose leaves TIFF rows fill one to one: binary and grey
// bytes, 12- and 16-bit grey, 32-bit grey and float, and the 24- and 32-bit
// colours in either channel order.
constexpr pixel::TypeSet kTiffLeafTypes = pixel::kByteOrWordGreyTypes | pixel::kColourTypes |
                                          pixel::TypeSet{MM_32_BIT_GREY, MM_32_BIT_FLOAT};

// Returns -1 when no full header is held, so callers can tell that from type 0.
int32_t headerPixelType(const TifDirectory& d) {
    return d.mmHeader.size() == kMMHeaderSize ? d.mmHeader[3] : -1;
}

// Does not check that a header is held, so the caller must. The bytes are copied out because the
// header is a plain byte vector without alignment guarantees. A size of 0 counts as 1, which keeps
// the product of the plane count from becoming 0.
uint32_t headerDimSize(const TifDirectory& d, int dim) {
    uint32_t size = 1;
    std::memcpy(&size,
                d.mmHeader.data() + offsetof(MM_IMAGE_HEADER, Dim) +
                    sizeof(MM_DIMENSION) * static_cast<size_t>(dim) + offsetof(MM_DIMENSION, Size),
                4);
    return size == 0 ? 1 : size;
}

// The header's type when it has a leaf layout as wide as the file's pixels.
int32_t headerTypeIfAsWide(int32_t headerType, uint32_t fileBits) {
    if (headerType < 0)
        return -1;
    // A header type of two bytes is accepted for 16 file bits, but a one-byte type gives -1 there.
    // Depths of 1, 4 or 12 bits never match, as they are not whole bytes.
    const uint32_t bytes = leafBytesPerPixel(headerType);
    return bytes != 0 && fileBits % 8 == 0 && bytes == fileBits / 8 ? headerType : -1;
}

} // namespace

// Zero means that rows cannot fill a leaf of this type; the layout decision relies on this to
// refuse it.
uint32_t leafBytesPerPixel(int32_t type) {
    return kTiffLeafTypes.contains(type) ? pixel::PixelBytes(type) : 0;
}

// The refusal is set to None only at the very end, so each early return leaves the layout refused
// even if its type or form is already filled in.
TiffImageLayout decideTiffLayout(const TifDirectory& d) {
    TiffImageLayout out;
    const uint32_t b = d.bitsPerSample;
    const uint32_t s = d.samplesPerPixel;
    const uint32_t p = d.photometric;
    const bool header = d.mmHeader.size() == kMMHeaderSize;
    const int32_t h = headerPixelType(d);
    out.hasHeader = header;
    if (p == 2 && b == 12) {
        out.refusal = LayoutRefusal::Colour36;
        return out;
    }
    // Rows of separate sample planes, or of several samples that are not
    // RGB, have no leaf layout of their own.
    if (d.planarConfig == 2 || s == 0 || (p != 2 && s != 1))
        return out;
    uint32_t effectiveBits = 0;
    if (p != 2) {
        out.fileSamples = 1;
        effectiveBits = b;
        // Sample format 3 is IEEE floating point, and only the 32-bit width has a leaf type.
        if (d.sampleFormat == 3) {
            if (b != 32)
                return out;
            out.type = MM_32_BIT_FLOAT;
        } else if (b < 9) {
            out.type = MM_8_BIT_GREY;
            // One entry per value a sample can take: 16 for 4 bits, 256 for 8. Depths such as 2 or
            // 6 also pass here, but are refused by the switch on effectiveBits, which has no form
            // for them.
            out.lutEntries = 1u << b;
        } else if (b == 16) {
            out.type = MM_16_BIT_GREY;
        } else if (b == 32) {
            out.type = MM_32_BIT_GREY;
        } else {
            return out;
        }
        // The header may choose another type of the same width, which the bit depth alone cannot
        // tell apart. Floating-point samples keep their type, whatever the header says.
        const int32_t fromHeader = headerTypeIfAsWide(h, b);
        if (fromHeader >= 0 && d.sampleFormat != 3)
            out.type = fromHeader;
    } else {
        // The rows hold s samples of b bits; RGB needs three of 8 bits at
        // least, so every sample the converter reads is in the row.
        if (b != 8 || s < 3 || s > 4)
            return out;
        out.fileSamples = s;
        // The header's type counts only if it is as wide as the whole pixel, 24 or 32 bits, and is
        // a BGR colour; otherwise the sample count decides.
        const int32_t fromHeader = headerTypeIfAsWide(h, b * s);
        if (pixel::kBgrColourTypes.contains(fromHeader))
            out.type = fromHeader;
        else
            out.type = s == 3 ? MM_24_BIT_COLOUR : MM_32_BIT_COLOUR;
        effectiveBits = out.type == MM_24_BIT_COLOUR ? 24 : 32;
    }
    switch (effectiveBits) {
    case 1:
        out.form = RowForm::Unpack1;
        break;
    case 4:
        out.form = RowForm::Unpack4;
        break;
    case 8:
    case 16:
        out.form = RowForm::Copy;
        break;
    case 24:
        out.form = RowForm::Rgb24;
        break;
    case 32:
        // Only 32-bit colour needs its channels reordered; 32-bit grey and float have the same
        // width but are copied as they are.
        out.form = out.type == MM_32_BIT_COLOUR ? RowForm::Rgb32 : RowForm::Copy;
        break;
    default:
        return out;
    }
    const uint32_t bytes = leafBytesPerPixel(out.type);
    if (bytes == 0 || d.imageWidth == 0 || d.imageLength == 0)
        return out;
    // Computed in 64 bits, then limited to what a signed 32-bit size can hold: a width of
    // 0x30000000 at 4 bytes gives 0xC0000000 and is refused.
    const uint64_t rowBytes = uint64_t{bytes} * d.imageWidth;
    if (rowBytes > 0x7FFFFFFF)
        return out;
    out.leafRowBytes = static_cast<uint32_t>(rowBytes);
    // Dimensions the file does not describe stay 1, so products over all ten are not changed by
    // them.
    for (int i = 0; i < 10; ++i)
        out.sizes.Position[i] = 1;
    out.sizes.Position[0] = d.imageWidth;
    out.sizes.Position[1] = d.imageLength;
    uint64_t planes = 1;
    if (header)
        for (int dim = 2; dim < 10; ++dim) {
            out.sizes.Position[dim] = headerDimSize(d, dim);
            planes *= out.sizes.Position[dim];
            // Tested after every factor: both operands then fit in 32 bits, so the next 64-bit
            // product cannot overflow. Sizes 5 and 3 with the rest 0 or 1 give 15 planes.
            if (planes > 0xFFFFFFFF)
                return out;
        }
    out.planes = static_cast<uint32_t>(planes);
    out.refusal = LayoutRefusal::None;
    return out;
}

// Each form stops at the shorter of the leaf row and the file row, so neither buffer is overrun.
// With a short file row, the rest of the output keeps what it held.
void convertTiffRow(const TiffImageLayout& layout, const uint8_t* in, size_t rowSize,
                    uint8_t* out) {
    const size_t leaf = layout.leafRowBytes;
    switch (layout.form) {
    case RowForm::Unpack1: {
        const size_t n = std::min(leaf, rowSize * 8);
        // The highest bit is the leftmost pixel: pixel 9 is bit 6 of the second byte.
        for (size_t x = 0; x < n; ++x)
            out[x] = static_cast<uint8_t>((in[x >> 3] >> (7 - (x & 7))) & 1);
        break;
    }
    case RowForm::Unpack4: {
        const size_t n = std::min(leaf, rowSize * 2);
        // The high half of a byte comes first, so 0xA3 gives 10 and then 3.
        for (size_t x = 0; x < n; ++x)
            out[x] = static_cast<uint8_t>((x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4);
        break;
    }
    case RowForm::Copy:
        std::memcpy(out, in, std::min(leaf, rowSize));
        break;
    case RowForm::Rgb24:
    case RowForm::Rgb32: {
        // Input and output advance by their own pixel sizes while red and blue change places. A
        // fourth file sample is skipped, and the fourth byte of a 32-bit leaf pixel is not
        // written.
        const size_t step = layout.fileSamples;
        const size_t outStep = layout.form == RowForm::Rgb24 ? 3 : 4;
        const size_t n = std::min(leaf / outStep, rowSize / step);
        const uint8_t* src = in;
        uint8_t* dst = out;
        for (size_t x = 0; x < n; ++x, src += step, dst += outStep) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        break;
    }
    }
}

bool tiffLutFor(const TifDirectory& d, uint32_t n, RGBQUAD* lut) {
    // The map is used only if its three tables are non-empty and equally long; it then overrides
    // the photometric value, even that of a grey file.
    const bool hasMap = !d.colorMap[0].empty() && d.colorMap[0].size() == d.colorMap[1].size() &&
                        d.colorMap[0].size() == d.colorMap[2].size();
    const uint32_t p = hasMap ? 3 : d.photometric;
    n = std::min<uint32_t>(n, 256);
    switch (p) {
    case 3: {
        // A palette image without a usable map counts as success and leaves the caller's table
        // unchanged.
        if (!hasMap)
            return true;
        // A map shorter than the table fills only its own entries. The high byte of each 16-bit
        // value is kept, which undoes the shift by 8 used when a map is written.
        const uint32_t m = std::min<uint32_t>(n, static_cast<uint32_t>(d.colorMap[0].size()));
        for (uint32_t i = 0; i < m; ++i)
            lut[i] = {static_cast<uint8_t>(d.colorMap[2][i] >> 8),
                      static_cast<uint8_t>(d.colorMap[1][i] >> 8),
                      static_cast<uint8_t>(d.colorMap[0][i] >> 8), 0};
        return true;
    }
    case 1:
        for (uint32_t i = 0; i < n; ++i) {
            // Black to white in equal steps: with 16 entries, entry 1 is 16 and entry 15 is 240.
            const auto v = static_cast<uint8_t>(i * 256 / n);
            lut[i] = {v, v, v, 0};
        }
        return true;
    case 0:
        // The ramp's formula gives 256 for entry 0, beyond a byte: white is 255.
        lut[0] = {255, 255, 255, 0};
        // The same ramp reversed: with 16 entries, entry 1 is 240 and entry 15 is 16.
        for (uint32_t i = 1; i < n; ++i) {
            const auto v = static_cast<uint8_t>((n - i) * 256 / n);
            lut[i] = {v, v, v, 0};
        }
        return true;
    default:
        return false;
    }
}

// Uncompressed rows that are the leaf's rows go from the file straight
// into the plane, a strip at a time.
static bool tiffRowsCopiedPlain(const TifHandle& h, const TiffImageLayout& layout) {
    // The sizes must be equal because the rows land back to back in the plane; any difference
    // would shift every row after the first.
    return h.rowSize > 0 && TIFRowsStoredPlain(h) && layout.form == RowForm::Copy &&
           layout.leafRowBytes == static_cast<uint32_t>(h.rowSize);
}

// Stricter than the plain path of readTiffPlane, which also accepts a directory with fewer rows
// than the layout and then fills only those.
bool tiffPlaneReadPlain(const TifHandle& h, const TiffImageLayout& layout) {
    return tiffRowsCopiedPlain(h, layout) && h.dir.imageLength >= layout.sizes.Position[1];
}

// Reads from the handle's current directory; the plane must hold the layout's height times
// leafRowBytes. The row buffer belongs to the caller and can be reused from plane to plane. On
// failure, rows already converted stay in the plane.
bool readTiffPlane(TifHandle& h, const TiffImageLayout& layout, uint8_t* plane,
                   std::vector<uint8_t>& rowBuffer) {
    if (h.rowSize <= 0)
        return false;
    const uint32_t height = layout.sizes.Position[1];
    if (tiffRowsCopiedPlain(h, layout)) {
        const uint32_t rows = std::min(height, h.dir.imageLength);
        // Fewer rows than asked for means a strip or the file ended early, which counts as
        // failure.
        return TIFReadPlainRows(h, plane, 0, rows) == rows;
    }
    rowBuffer.resize(static_cast<size_t>(h.rowSize));
    for (uint32_t r = 0; r < height && r < h.dir.imageLength; ++r) {
        if (!TIFReadRow(h, rowBuffer.data(), r, 0))
            return false;
        convertTiffRow(layout, rowBuffer.data(), rowBuffer.size(),
                       plane + size_t{r} * layout.leafRowBytes);
    }
    return true;
}

bool tiffDataFits(TifHandle& h, const TiffImageLayout& layout) {
    const TifDirectory& d = h.dir;
    if (h.rowSize <= 0 || d.stripOffsets.empty())
        return false;
    const uint64_t fileBytes = TIFFileSize(h);
    // Compression 5 is LZW and 32773 is PackBits. Every other scheme is judged as plain data, from
    // the first strip's offset and the size of one row.
    if (d.compression != 5 && d.compression != 32773)
        return plainDataFits(fileBytes, d.stripOffsets[0], static_cast<uint64_t>(h.rowSize));
    const DataCoding coding = d.compression == 5 ? DataCoding::Lzw : DataCoding::PackBits;
    // The first plane comes from this directory's strips, as far as they lie
    // in the file; all planes together from no more than the whole file.
    uint64_t coded = 0;
    for (size_t i = 0; i < d.stripOffsets.size() && i < d.stripByteCounts.size(); ++i)
        if (d.stripOffsets[i] < fileBytes)
            coded += std::min<uint64_t>(d.stripByteCounts[i], fileBytes - d.stripOffsets[i]);
    const uint64_t planeBytes = uint64_t{layout.leafRowBytes} * layout.sizes.Position[1];
    return codedDataFits(planeBytes, coded, coding) &&
           codedDataFits(declaredImageBytes(layout.sizes, layout.type), fileBytes, coding);
}

} // namespace imgio
