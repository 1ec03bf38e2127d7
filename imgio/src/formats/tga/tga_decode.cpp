// Targa headers, colour maps, run-length packets and row order.
#include "tga_decode.h"

#include "read_bound.h"

#include <vector>

namespace imgio {
namespace {

// Checks a Targa file held in memory and turns its pixels into blue, green, red bytes. tgaParse
// copies the header and decides whether the file can be decoded; tgaDecode trusts that verdict and
// must be given only a layout marked valid, with the same bytes. Decoding builds the colour map,
// walks the rows in stored order and draws each pixel from a TgaPixelSource, which hides the
// difference between plain and run-length data.
constexpr size_t kTgaHeader = 18;
// Serves as the smallest file size tgaParse accepts, which also covers its header reads up to byte
// 17.
constexpr size_t kTgaFooter = 26;

uint16_t tgaLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool tgaDepthKnown(uint8_t bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Rounds up to whole bytes, so 15 bits take (15 + 7) / 8 = 2.
size_t tgaBytes(uint8_t bits) {
    return (size_t{bits} + 7) / 8;
}

// Blue, green and red of a colour value (pixel or map entry) as one number
// b | g << 8 | r << 16. 16-bit values of grey images are grey (low byte)
// and alpha.
uint32_t tgaColour(const uint8_t* p, uint8_t bits, bool grey) {
    switch (bits) {
    case 8:
        return p[0] * 0x010101u;
    case 15:
    case 16: {
        if (grey)
            return p[0] * 0x010101u;
        // Five bits for each channel, scaled by 8, so full red 0x7C00 becomes 248 rather than 255.
        // The top bit is ignored.
        const uint32_t w = tgaLe16(p);
        const uint32_t r = ((w >> 10) & 0x1F) * 8;
        const uint32_t g = ((w >> 5) & 0x1F) * 8;
        const uint32_t b = (w & 0x1F) * 8;
        return b | g << 8 | r << 16;
    }
    default:
        return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    }
}

// Counts the map whenever the header declares one, even if the image type does not use it, because
// the pixels still follow it.
size_t tgaMapBytes(const TgaLayout& l) {
    return l.mapType != 0 ? size_t{l.mapLength} * tgaBytes(l.mapEntryBits) : 0;
}

// The picture rows in the order the file holds them.
std::vector<uint32_t> tgaFileRowOrder(const TgaLayout& l) {
    // The top two descriptor bits choose the interleaving. With two passes and five rows the order
    // is 0, 2, 4, 1, 3.
    const uint32_t passes = (l.descriptor >> 6) == 1 ? 2 : (l.descriptor >> 6) == 2 ? 4 : 1;
    std::vector<uint32_t> order;
    order.reserve(l.height);
    for (uint32_t k = 0; k < passes; ++k)
        for (uint32_t row = k; row < l.height; row += passes)
            order.push_back(row);
    return order;
}

// Reads pixel values one after another from plain or run-length data.
class TgaPixelSource {
public:
    TgaPixelSource(const uint8_t* data, size_t size, size_t pixelBytes, bool rle)
        : data_(data), size_(size), pixelBytes_(pixelBytes), rle_(rle) {}

    // The next value, or null when the data has ended.
    const uint8_t* next() {
        if (!rle_)
            return take();
        // The packet state outlives a call, so a packet may run on from one row into the next.
        if (left_ == 0) {
            if (at_ >= size_)
                return nullptr;
            // The low seven bits hold the count less one: 0x83 repeats one value four times, 0x03
            // is followed by four separate values.
            const uint8_t h = data_[at_++];
            left_ = (h & 0x7Fu) + 1;
            run_ = (h & 0x80) != 0;
            if (run_ && !(runValue_ = take()))
                return nullptr;
        }
        --left_;
        return run_ ? runValue_ : take();
    }

private:
    const uint8_t* take() {
        // at_ never passes size_, so the subtraction cannot wrap.
        if (size_ - at_ < pixelBytes_)
            return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += pixelBytes_;
        return p;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pixelBytes_;
    bool rle_;
    size_t at_ = 0;
    uint32_t left_ = 0;
    bool run_ = false;
    const uint8_t* runValue_ = nullptr;
};

} // namespace

// Every early return leaves valid false, though other fields may already be filled.
TgaLayout tgaParse(const uint8_t* file, size_t size) {
    TgaLayout l;
    if (size < kTgaFooter)
        return l;
    l.idLength = file[0];
    l.mapType = file[1];
    l.imageType = file[2];
    l.mapFirst = tgaLe16(file + 3);
    l.mapLength = tgaLe16(file + 5);
    l.mapEntryBits = file[7];
    l.width = tgaLe16(file + 12);
    l.height = tgaLe16(file + 14);
    l.depth = file[16];
    l.descriptor = file[17];
    const uint8_t t = l.imageType;
    if (!((t >= 1 && t <= 3) || (t >= 9 && t <= 11)))
        return l;
    if (!tgaDepthKnown(l.depth))
        return l;
    if (l.mapType != 0 && l.mapLength != 0 && !tgaDepthKnown(l.mapEntryBits))
        return l;
    // A 256-entry map of 24 bits without an id puts the pixels at 18 + 768 = 786. The check below
    // also keeps tgaDecode's map reads inside the file.
    const uint64_t dataStart = kTgaHeader + l.idLength + tgaMapBytes(l);
    if (dataStart > size)
        return l;
    const bool fits =
        t >= 9 ? codedDataFits(declaredImageBytes(l.imageWidth(), l.height, 1, MM_24_BIT_COLOUR),
                               size - dataStart, DataCoding::TargaRunLength)
               : plainDataFits(size, dataStart, uint64_t{l.width} * ((l.depth + 7u) / 8));
    if (!fits)
        return l;
    l.valid = l.width != 0 && l.height != 0;
    return l;
}

void tgaDecode(const TgaLayout& l, const uint8_t* file, size_t size, uint8_t* plane) {
    // The mask folds run-length types onto the plain ones: 11 becomes 3 and 9 becomes 1.
    const bool grey = (l.imageType & 7) == 3;
    const bool mapped = (l.imageType & 7) == 1 && l.mapType != 0;
    const size_t mapAt = kTgaHeader + l.idLength;
    std::vector<uint32_t> map;
    if (mapped) {
        // Sized from index 0 so that pixel values index it directly; entries below mapFirst stay
        // black.
        map.assign(size_t{l.mapFirst} + l.mapLength, 0);
        const size_t entryBytes = tgaBytes(l.mapEntryBits);
        for (size_t i = 0; i < l.mapLength; ++i)
            map[l.mapFirst + i] = tgaColour(file + mapAt + i * entryBytes, l.mapEntryBits, false);
    }
    const size_t dataAt = mapAt + tgaMapBytes(l);
    const size_t pixelBytes = tgaBytes(l.depth);
    TgaPixelSource source(file + dataAt, size - dataAt, pixelBytes, l.imageType >= 9);
    const bool topDown = (l.descriptor & 0x20) != 0;
    const bool rightToLeft = (l.descriptor & 0x10) != 0;
    // Rows are spaced by the even image width, while the loop fills only the header's width. A
    // width of 5 gives 18-byte rows whose last pixel stays zero.
    const size_t outRow = size_t{l.imageWidth()} * 3;
    for (const uint32_t picture : tgaFileRowOrder(l)) {
        // Without the top-down bit, stored row 0 is the bottom one: with height 4 it goes to row
        // 3.
        uint8_t* row = plane + outRow * (topDown ? picture : l.height - 1u - picture);
        for (uint32_t x = 0; x < l.width; ++x) {
            const uint8_t* value = source.next();
            if (!value)
                return;
            uint32_t c;
            if (mapped && pixelBytes <= 2) {
                const size_t index = pixelBytes == 1 ? value[0] : tgaLe16(value);
                // An index beyond the map gives black instead of reading past it.
                c = index < map.size() ? map[index] : 0;
            } else {
                c = tgaColour(value, l.depth, grey);
            }
            // Mirrors within the header's width, so the padding pixel of an odd width stays at the
            // right.
            uint8_t* out = row + 3 * size_t{rightToLeft ? l.width - 1u - x : x};
            out[0] = static_cast<uint8_t>(c);
            out[1] = static_cast<uint8_t>(c >> 8);
            out[2] = static_cast<uint8_t>(c >> 16);
        }
    }
}

} // namespace imgio
