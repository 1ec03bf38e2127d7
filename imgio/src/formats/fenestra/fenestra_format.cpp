// Fenestra headers and run-length coded rows.
#include "fenestra_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imgio {
namespace {

// The map maximum Fenestra gives 16-bit data: 255 x 256, the top 8-bit
// level in the high byte.
constexpr double kFen16BitMapMax = 255.0 * 256.0;

// Searched by code when reading and by image type when writing. Each code and each type appears
// once, so the first match is the only one and the two lookups are inverses. A new row must keep
// it so.
constexpr FenPixelCode kFenCodes[] = {
    {0, MM_8_BIT_BINARY, 1, 255.0},          {1, MM_8_BIT_GREY, 1, 255.0},
    {2, MM_16_BIT_GREY, 2, kFen16BitMapMax}, {12, MM_12_BIT_GREY, 2, 4095.0},
    {99, MM_24_BIT_COLOUR, 3, 255.0},        {102, MM_32_BIT_FLOAT, 4, 255.0},
};

// Copies no terminator and does not pad. It relies on the header having been zeroed and on `most`
// being smaller than the field: units take 4 of their 5 bytes, so the fifth stays zero.
void fenPutText(uint8_t* header, size_t offset, const std::string& text, size_t most) {
    std::memcpy(header + offset, text.data(), std::min(text.size(), most));
}

// The coded bytes still to come, read in blocks so that a file is not
// read one byte per call.
class FenCodedBytes {
public:
    explicit FenCodedBytes(fixedio::ByteSource& source) : source_(source) {}
    bool next(uint8_t& byte) {
        // Equal indices mean the block is used up, which is also the starting state, so the first
        // call fills it. After the end of the data both are 0 and a further call asks the source
        // again.
        if (at_ == end_) {
            end_ = source_.read(block_.data(), block_.size());
            at_ = 0;
            if (end_ == 0)
                return false;
        }
        byte = block_[at_++];
        return true;
    }
    // Low byte first: 34 then 12 gives 0x1234. If the data ends after one byte, `word` is left
    // unchanged.
    bool nextWord(uint16_t& word) {
        uint8_t lo = 0, hi = 0;
        if (!next(lo) || !next(hi))
            return false;
        word = static_cast<uint16_t>(lo | hi << 8);
        return true;
    }

private:
    fixedio::ByteSource& source_;
    std::array<uint8_t, 16384> block_{};
    size_t at_ = 0, end_ = 0;
};

// One row's packets: `count` pixels into row[first..], cut at the row's
// end. False when the data ends inside the row.
bool fenDecodePackets(FenCodedBytes& in, uint8_t* row, size_t rowBytes, size_t first,
                      int64_t count) {
    size_t column = first;
    // A count of 0 or less reads no packet and succeeds, leaving the row as it was.
    while (count > 0) {
        uint8_t packet = 0;
        if (!in.next(packet))
            return false;
        // The top bit selects the kind and the low seven bits hold the length less one. Packet 130
        // is followed by 3 separate values; packet 4 is followed by one value repeated 5 times.
        const bool literal = packet >= 128;
        const int64_t n = literal ? packet - 128 + 1 : packet + 1;
        uint8_t value = 0;
        if (!literal && !in.next(value))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            // Literal values are read even when they will not be stored; otherwise the next packet
            // would start in the middle of this one's data.
            if (literal && !in.next(value))
                return false;
            // Two limits apply: the record's count and the row's end. With 3 pixels left, a packet
            // of 5 stores 3, and `count` then falls to -2, which ends the loop.
            if (i < count && column < rowBytes)
                row[column] = value;
            ++column;
        }
        count -= n;
    }
    return true;
}

} // namespace

const FenPixelCode* fenCodeOf(uint8_t code) {
    for (const FenPixelCode& c : kFenCodes)
        if (c.code == code)
            return &c;
    return nullptr;
}

const FenPixelCode* fenCodeOfType(int32_t type) {
    for (const FenPixelCode& c : kFenCodes)
        if (c.type == type)
            return &c;
    return nullptr;
}

// Reads fields up to byte 863, so the caller must supply that much; fenRead passes the full 1024
// bytes. Nothing is judged here, that is left to fenCheckHeader.
FenHeader fenParseHeader(const uint8_t* b) {
    FenHeader h;
    h.magic = fixedio::getField<int16_t>(b, 0);
    // The extent names the first and last column, both included: 0 and 639 give 640. Widening to
    // 32 bits first keeps the difference of two 16-bit values from overflowing, and a last column
    // before the first gives 0 or less.
    h.width = int32_t{fixedio::getField<int16_t>(b, 4)} - fixedio::getField<int16_t>(b, 2) + 1;
    h.height = int32_t{fixedio::getField<int16_t>(b, 8)} - fixedio::getField<int16_t>(b, 6) + 1;
    h.xres = fixedio::getField<float>(b, 10);
    h.yres = fixedio::getField<float>(b, 14);
    h.gres = fixedio::getField<float>(b, 18);
    h.xyUnits = fixedio::getText(b, 22, 5);
    h.greyUnits = fixedio::getText(b, 27, 5);
    // The table is stored as three runs of 256 bytes, blue, green, then red, and is gathered here
    // into one entry per level.
    for (size_t i = 0; i < 256; ++i)
        h.lut[i] = {b[32 + i], b[288 + i], b[544 + i], 0};
    h.code = b[810];
    h.gamma = fixedio::getField<float>(b, 856);
    h.offset = fixedio::getField<float>(b, 860);
    return h;
}

FenRefusal fenCheckHeader(const FenHeader& h) {
    // Tested before the size, so a file of another kind is reported as such even when its extent
    // is also meaningless.
    if ((h.magic != kFenPlainMagic && h.magic != kFenCodedMagic) || !fenCodeOf(h.code))
        return FenRefusal::NotFenestra;
    if (h.width <= 0 || h.height <= 0)
        return FenRefusal::BadSize;
    return FenRefusal::None;
}

std::array<uint8_t, kFenHeaderSize> fenBuildHeader(const FenWriteFields& f) {
    std::array<uint8_t, kFenHeaderSize> h{};
    uint8_t* b = h.data();
    fixedio::putField<int16_t>(b, 0, kFenPlainMagic);
    fixedio::putField<int16_t>(b, 2, 0);
    // The last column, not the width, is stored: 640 goes in as 639, and fenParseHeader adds the 1
    // back. The caller must keep the sides within the 16-bit range.
    fixedio::putField<int16_t>(b, 4, static_cast<int16_t>(f.width - 1));
    fixedio::putField<int16_t>(b, 6, 0);
    fixedio::putField<int16_t>(b, 8, static_cast<int16_t>(f.height - 1));
    fixedio::putField<float>(b, 10, static_cast<float>(f.xres));
    fixedio::putField<float>(b, 14, static_cast<float>(f.yres));
    fixedio::putField<float>(b, 18, static_cast<float>(f.gres));
    fenPutText(b, 22, f.xUnits, 4);
    fenPutText(b, 27, f.greyUnits, 4);
    for (size_t i = 0; i < 256; ++i) {
        b[32 + i] = f.lut[i].rgbBlue;
        b[288 + i] = f.lut[i].rgbGreen;
        b[544 + i] = f.lut[i].rgbRed;
    }
    // Longer names are cut to 8 bytes: "specimen01.fen" is stored as "specimen".
    fenPutText(b, 800, f.fileName, 8);
    b[810] = f.code;
    b[811] = 0;
    fixedio::putField<float>(b, 856, static_cast<float>(f.gamma));
    fixedio::putField<float>(b, 860, static_cast<float>(f.offset));
    // The map limits and type from here on are written but not taken back by fenParseHeader; the
    // reader sets the limits from the pixel code.
    fixedio::putField<float>(b, 864, static_cast<float>(f.mapMax));
    fixedio::putField<float>(b, 868, static_cast<float>(f.mapMin));
    fixedio::putField<int16_t>(b, 872, static_cast<int16_t>(f.mapType));
    return h;
}

void fenDecodeCodedRows(fixedio::ByteSource& source, uint8_t* plane, size_t rowBytes,
                        uint32_t height) {
    // Cleared first because each early return below leaves the remaining rows untouched.
    std::memset(plane, 0, rowBytes * height);
    FenCodedBytes in(source);
    // Follows the record's row number, while `y` alone picks the target row. With height 4, a
    // record numbered 2 leaves the counter at 4 and decoding goes on; number 3 leaves it at 5 and
    // decoding ends.
    int64_t counter = 1;
    for (uint32_t y = 0; y < height && counter <= height; ++y) {
        uint16_t row = 0, first = 0, last = 0;
        if (!in.nextWord(row) || !in.nextWord(first) || !in.nextWord(last))
            return;
        counter = int64_t{row} + 1;
        // Both columns are included: 2 to 5 is 4 pixels. If `last` lies before `first` the record
        // has no packets and its row stays zero.
        const int64_t count = int64_t{last} - first + 1;
        if (!fenDecodePackets(in, plane + y * rowBytes, rowBytes, first, count))
            return;
        ++counter;
    }
}

} // namespace imgio
