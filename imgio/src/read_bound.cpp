#include "read_bound.h"

#include "pixel/pixel_types.h"

#include <limits>

namespace imgio {
namespace {

constexpr uint64_t kNoFit = std::numeric_limits<uint64_t>::max();

uint64_t product(uint64_t a, uint64_t b) {
    uint64_t out;
    return __builtin_mul_overflow(a, b, &out) ? kNoFit : out;
}

} // namespace

uint64_t readBoundRatio(DataCoding coding) {
    switch (coding) {
    case DataCoding::Plain:
        return 1;
    case DataCoding::PackBits:
        // The shortest packet, a count byte and one byte to repeat, gives at
        // most 128 bytes: 64 per coded byte. The Fenestra rows repeat a
        // 16-bit pixel 128 times from three bytes at most as well.
        return 64;
    case DataCoding::Lzw:
        // Every code takes at least 9 bits and gives one string of the
        // table, never longer than the table's 4096 entries: 4096 * 8 / 9.
        return 3641;
    case DataCoding::TargaRunLength:
        // A run packet of a count byte and one 8-bit pixel gives 128 pixels
        // of 3 bytes: 384 bytes from 2.
        return 192;
    case DataCoding::Deflate:
        // The longest match, 258 bytes, takes at least 2 bits (the shortest
        // length code and the shortest distance code): 258 * 4 per byte.
        return 1032;
    case DataCoding::JpegHuffman:
        // A picture has at least one scanned component, and each 8x8 block
        // of it takes at least one bit (its DC code, Huffman codes being 1
        // bit at the shortest). With sampling factors up to 4 a block of the
        // least sampled component covers at most 32 x 32 pixels, each of at
        // most 3 output bytes: 3072 bytes a bit.
        return 3072 * 8;
    case DataCoding::JpegArithmetic:
        // The arithmetic coder's smallest probability estimate is 1/32768 of
        // an interval of at least 0x8000, so a likely decision costs no less
        // than 1/22713 of a bit; a block needs one decision (its DC) and
        // covers at most 32 x 32 pixels of 3 bytes.
        return 3072ull * 22713 * 8;
    }
    return 1;
}

uint64_t declaredImageBytes(uint64_t width, uint64_t height, uint64_t planes, int32_t type) {
    const uint32_t bytes = type >= 0 ? pixel::PixelBytes(type) : 0;
    if (bytes == 0)
        return kNoFit;
    return product(product(product(width, height), planes), bytes);
}

uint64_t declaredImageBytes(const MM_VECTOR& sizes, int32_t type) {
    uint64_t planes = 1;
    for (int d = 2; d < 10; ++d)
        planes = product(planes, sizes.Position[d]);
    return declaredImageBytes(sizes.Position[0], sizes.Position[1], planes, type);
}

bool plainDataFits(uint64_t fileBytes, uint64_t dataStart, uint64_t firstRowBytes) {
    return firstRowBytes > 0 && dataStart <= fileBytes && firstRowBytes <= fileBytes - dataStart;
}

bool codedDataFits(uint64_t imageBytes, uint64_t codedBytes, DataCoding coding) {
    return imageBytes <= product(codedBytes, readBoundRatio(coding));
}

bool imageWithinInputBound(uint64_t imageBytes, uint64_t inputBytes, uint64_t rowsOfAllPlanes,
                           DataCoding coding) {
    // Plain rows widen by at most 8 on their way into the image (a 1-bit
    // pixel becomes a byte), so one row in the file gives at most 8 rows'
    // worth of image bytes.
    const uint64_t multiple =
        coding == DataCoding::Plain ? product(rowsOfAllPlanes, 8) : readBoundRatio(coding);
    return imageBytes <= product(inputBytes, multiple);
}

} // namespace imgio
