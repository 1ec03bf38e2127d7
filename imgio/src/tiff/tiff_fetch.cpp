// Fetching one directory entry's value from the file. Every count comes
// from the file, so each fetch first checks that the value lies inside it.
#include "tiff_engine.h"

#include <cstring>

namespace imgio {
namespace {

bool swapped(const TifHandle& h) {
    return (h.flags & kTifSwapBytes) != 0;
}

// The entry's value size, or 0 when it cannot lie inside the file.
uint64_t valueBytes(TifHandle& h, const TifEntry& e) {
    // The product is taken in 64 bits, so a count of 0x80000000 longs gives 0x200000000 and does
    // not wrap to 0. A type without a size makes it 0, which the next test refuses.
    const uint64_t bytes = static_cast<uint64_t>(e.count) * tifTypeSize(e.type);
    // The size is compared with the file first, so the subtraction cannot wrap. In a 100-byte file
    // an 8-byte value may start at 92 but not at 93.
    if (bytes == 0 || bytes > TIFFileSize(h) || e.value > TIFFileSize(h) - bytes)
        return 0;
    return bytes;
}

// The count is in values, not bytes; the type decides how wide each swapped unit is.
void swapValues(const TifHandle& h, uint16_t type, void* buffer, uint32_t count) {
    if (!swapped(h))
        return;
    switch (type) {
    case kTifShort:
    case 8:
        TIFSwapArray16(static_cast<uint16_t*>(buffer), count);
        break;
    case kTifLong:
    case 9:
    case 11:
        TIFSwapArray32(static_cast<uint32_t*>(buffer), count);
        break;
    case kTifRational:
    case 10:
        // A rational is two longs, so one value needs two swaps. Doubling after the cast avoids
        // 32-bit wrap-around where size_t is wider.
        TIFSwapArray32(static_cast<uint32_t*>(buffer), static_cast<size_t>(count) * 2);
        break;
    default:
        break;
    }
}

// The value field's bytes in file order.
void valueFieldBytes(const TifHandle& h, const TifEntry& e, uint8_t out[4]) {
    uint32_t v = e.value;
    // The entry's value was swapped as one 32-bit number when the directory was read, which
    // reverses text packed in it. Swapping back restores the characters' file order.
    if (swapped(h))
        TIFSwap32(v);
    std::memcpy(out, &v, 4);
}

} // namespace

// Takes the entry's value as a file offset, so callers must deal with values stored inline before
// calling. Returns the bytes read, or 0 for any failure; a value larger than the buffer is
// refused, not cut short.
uint32_t TIFFetchData(TifHandle& h, const TifEntry& e, void* buffer, size_t bufferSize) {
    const uint64_t bytes = valueBytes(h, e);
    if (bytes == 0 || bytes > bufferSize || bytes > 0xFFFFFFFFu)
        return 0;
    if (!h.io->readExact(e.value, buffer, static_cast<size_t>(bytes)))
        return 0;
    swapValues(h, e.type, buffer, e.count);
    return static_cast<uint32_t>(bytes);
}

int TIFFetchText(TifHandle& h, const TifEntry& e, std::vector<char>& out) {
    if (e.count <= 4) {
        uint8_t field[4];
        valueFieldBytes(h, e, field);
        out.resize(e.count);
        std::memcpy(out.data(), field, e.count);
    } else {
        // This test comes before the resize, so a count larger than the file cannot cause a huge
        // allocation.
        if (valueBytes(h, e) == 0)
            return 0;
        out.resize(e.count);
        if (TIFFetchData(h, e, out.data(), out.size()) == 0)
            return 0;
    }
    // Keep the text terminated whatever the file held.
    if (out.empty() || out.back() != 0)
        out.push_back(0);
    return 1;
}

// The result is in the 1456-byte form whichever of the three sizes the file holds. The vector has
// that size after a failure too, so only the return value tells whether a header was read.
int TIFFetchMMHeader(TifHandle& h, const TifEntry& e, std::vector<uint8_t>& out) {
    out.assign(kMMHeaderSize, 0);
    if (e.count == kMMHeaderSize)
        return TIFFetchData(h, e, out.data(), out.size()) != 0;
    if (e.count != 1430 && e.count != kMMHeaderWrittenSize)
        return 0;
    std::vector<uint8_t> payload(e.count);
    if (TIFFetchData(h, e, payload.data(), payload.size()) == 0)
        return 0;
    return convertOldMMHeader(payload.data(), payload.size(), out.data());
}

int TIFFetchMMStamp(TifHandle& h, const TifEntry& e, std::vector<uint8_t>& out) {
    TifEntry stamp = e;
    // The entry's own count is ignored: the stamp is read as 64 values from the offset, and a type
    // wider than a byte fails because it exceeds the buffer.
    stamp.count = kMMStampSize;
    out.assign(kMMStampSize, 0);
    return TIFFetchData(h, stamp, out.data(), out.size()) != 0;
}

// Gives 1.0 both for a failed read and for a zero denominator, so a caller cannot tell these from
// a true 1. Both parts are taken as signed.
double TIFFetchRational(TifHandle& h, const TifEntry& e) {
    TifEntry one = e;
    one.count = 1;
    uint32_t v[2];
    if (TIFFetchData(h, one, v, sizeof v) == 0)
        return 1.0;
    const auto num = static_cast<int32_t>(v[0]);
    const auto den = static_cast<int32_t>(v[1]);
    if (den == 0)
        return 1.0;
    return static_cast<double>(num) / den;
}

void TIFFetchShortPair(TifHandle& h, uint16_t out[2], const TifEntry& e) {
    // Swapping the whole field as a long also exchanges its two shorts, so the first one then sits
    // in the high half. With swapping, 0x00010002 gives 1, 2; without, it gives 2, 1.
    if (swapped(h)) {
        out[0] = static_cast<uint16_t>(e.value >> 16);
        out[1] = static_cast<uint16_t>(e.value & 0xFFFF);
    } else {
        out[0] = static_cast<uint16_t>(e.value & 0xFFFF);
        out[1] = static_cast<uint16_t>(e.value >> 16);
    }
}

// Reduces a value stored per sample to one number, which works only when all samples agree: 8, 8,
// 8 gives 8, while 5, 6, 5 is refused.
int TIFFetchPerSampleShort(TifHandle& h, const TifEntry& e, uint32_t* out) {
    if (e.count == 1) {
        *out = TIFInlineValue(h, e) & 0xFFFF;
        return 1;
    }
    if (e.count != h.dir.samplesPerPixel || e.count > 4 || e.type != kTifShort)
        return 0;
    uint16_t v[4] = {};
    // Two shorts fill the four-byte value field and are stored inline; three or four lie at an
    // offset.
    if (e.count == 2) {
        TIFFetchShortPair(h, v, e);
    } else if (TIFFetchData(h, e, v, sizeof v) == 0) {
        return 0;
    }
    for (uint32_t i = 1; i < e.count; ++i)
        if (v[i] != v[0])
            return 0;
    *out = v[0];
    return 1;
}

// Succeeds only when the entry has exactly the expected number of values; shorts are widened to 32
// bits.
int TIFFetchStripArray(TifHandle& h, const TifEntry& e, uint32_t count,
                       std::vector<uint32_t>& out) {
    if (count != e.count)
        return 0;
    out.clear();
    if (e.type == kTifShort) {
        if (count <= 2) {
            uint16_t pair[2];
            TIFFetchShortPair(h, pair, e);
            out.assign(pair, pair + count);
            return 1;
        }
        if (valueBytes(h, e) == 0)
            return 0;
        std::vector<uint16_t> shorts(count);
        if (TIFFetchData(h, e, shorts.data(), shorts.size() * 2) == 0)
            return 0;
        out.assign(shorts.begin(), shorts.end());
        return 1;
    }
    // A single long is the value field itself, not an offset.
    if (count == 1) {
        out.assign(1, e.value);
        return 1;
    }
    if (valueBytes(h, e) == 0)
        return 0;
    out.resize(count);
    if (TIFFetchData(h, e, out.data(), out.size() * 4) == 0) {
        out.clear();
        return 0;
    }
    return 1;
}

} // namespace imgio
