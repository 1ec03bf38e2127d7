// Byte order of a file and the swaps the engine applies to its values.
#include "tiff_engine.h"

namespace imgio {

// Prepares a handle for the byte order of its file and supplies the swaps for 16- and 32-bit
// values. TIFSetByteOrder fills the shift and mask tables that TIFInlineValue reads, so it has to
// run first.
void TIFSetByteOrder(TifHandle& h, uint16_t byteOrderMark, bool hostIsBigEndian) {
    h.naturalFillOrder = 1;
    for (int i = 0; i < 6; ++i)
        h.shift[i] = 0;
    h.mask[0] = 0;
    h.mask[kTifByte] = 0xFF;
    h.mask[kTifAscii] = 0;
    h.mask[kTifShort] = 0xFFFF;
    h.mask[kTifLong] = 0xFFFFFFFF;
    h.mask[kTifRational] = 0xFFFFFFFF;
    h.flags &= static_cast<uint16_t>(~kTifSwapBytes);
    if (byteOrderMark == 0x4D4D) {
        // Short values sit in the upper end of the 32-bit field here: 0x00080000 shifted by 16
        // gives 8.
        h.shift[kTifByte] = 24;
        h.shift[kTifShort] = 16;
        if (!hostIsBigEndian)
            h.flags |= kTifSwapBytes;
    } else if (hostIsBigEndian) {
        h.flags |= kTifSwapBytes;
    }
}

void TIFSwap16(uint16_t& v) {
    v = __builtin_bswap16(v);
}
void TIFSwap32(uint32_t& v) {
    v = __builtin_bswap32(v);
}

void TIFSwapArray16(uint16_t* v, size_t count) {
    for (size_t i = 0; i < count; ++i)
        v[i] = __builtin_bswap16(v[i]);
}

void TIFSwapArray32(uint32_t* v, size_t count) {
    for (size_t i = 0; i < count; ++i)
        v[i] = __builtin_bswap32(v[i]);
}

uint64_t TIFFileSize(TifHandle& h) {
    return h.io ? h.io->size() : 0;
}

uint32_t TIFInlineValue(const TifHandle& h, const TifEntry& e) {
    // Higher type codes have no slot in the tables, so their value is returned unchanged.
    if (e.type > kTifRational)
        return e.value;
    return (e.value >> h.shift[e.type]) & h.mask[e.type];
}

} // namespace imgio
