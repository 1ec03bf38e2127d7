// The codec table, the uncompressed codec, and the path by which encoded
// bytes leave the raw buffer as strips at the end of the file.
#include "tiff_codec_internal.h"

#include <cstring>

namespace imgio {
namespace {

// Selects a codec by compression scheme and carries uncompressed rows to and from the raw buffer.
// TIFSetCompression clears the optional hooks and lets the setup function from the table install
// its own. Encoded rows gather in h.raw, tracked by rawPosition and rawCount, until TIFFlushStrip
// sends them through TIFWriteRawBuffer to TIFAppendStrip, which writes at the end of the file.
struct CodecRow {
    uint16_t scheme;
    int (*setup)(TifHandle&);
};

int refuse(TifHandle&) {
    return 0;
}
// Accepted without a codec of its own; the directory reader refuses such
// files, since nothing here can decode them.
int acceptWithoutCodec(TifHandle&) {
    return 1;
}

constexpr CodecRow kCodecs[] = {
    {1, setupNone},  {5, setupLzw}, {32773, setupPackBits},  {2, refuse},
    {32771, refuse}, {4, refuse},   {3, acceptWithoutCodec},
};

int noneDecodeRow(TifHandle& h, uint8_t* buffer, uint32_t n) {
    if (h.rawCount < 0 || static_cast<uint32_t>(h.rawCount) < n)
        return 0;
    std::memcpy(buffer, h.raw.data() + h.rawPosition, n);
    if (!swapRowSamples(h, buffer, n))
        return 0;
    h.rawPosition += static_cast<int32_t>(n);
    h.rawCount -= static_cast<int32_t>(n);
    return 1;
}

int noneEncodeRow(TifHandle& h, const uint8_t* row, uint32_t n) {
    if (h.raw.size() < static_cast<size_t>(h.rawCount) + n) {
        if (!TIFFlushStrip(h))
            return -1;
    }
    // A successful flush empties the buffer, so this second test fails only for a row larger than
    // the whole buffer.
    if (h.raw.size() < static_cast<size_t>(h.rawCount) + n)
        return -1;
    uint8_t* out = h.raw.data() + h.rawPosition;
    std::memcpy(out, row, n);
    if (!swapRowSamples(h, out, n))
        return 0;
    h.rawPosition += static_cast<int32_t>(n);
    h.rawCount += static_cast<int32_t>(n);
    return 1;
}

int noneSeekRows(TifHandle& h, uint32_t rows) {
    // Plain rows all have the same size, so skipping is arithmetic; the 64-bit product cannot wrap
    // before it is compared with the bytes left.
    const uint64_t bytes = static_cast<uint64_t>(rows) * static_cast<uint32_t>(h.rowSize);
    if (h.rawCount < 0 || bytes > static_cast<uint64_t>(h.rawCount))
        return 0;
    h.rawPosition += static_cast<int32_t>(bytes);
    h.rawCount -= static_cast<int32_t>(bytes);
    return 1;
}

} // namespace

// Swaps nibbles, then bit pairs, then single bits: 0x01 becomes 0x10, then 0x40, then 0x80.
uint8_t tifReversedBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

int setupNone(TifHandle& h) {
    h.hooks.decodeRow = noneDecodeRow;
    h.hooks.encodeRow = noneEncodeRow;
    h.hooks.seekRows = noneSeekRows;
    return 1;
}

bool TIFRowsStoredPlain(const TifHandle& h) {
    // Recognised by the installed hook, so the answer is meaningful only once a compression has
    // been set.
    return h.hooks.decodeRow == noneDecodeRow;
}

bool swapRowSamples(const TifHandle& h, uint8_t* row, uint32_t n) {
    if (!(h.flags & kTifSwapBytes))
        return true;
    if (h.dir.bitsPerSample == 16) {
        if (n % 2)
            return false;
        for (uint32_t i = 0; i < n; i += 2)
            std::swap(row[i], row[i + 1]);
    } else if (h.dir.bitsPerSample == 32) {
        if (n % 4)
            return false;
        for (uint32_t i = 0; i < n; i += 4) {
            std::swap(row[i], row[i + 3]);
            std::swap(row[i + 1], row[i + 2]);
        }
    }
    return true;
}

int TIFSetCompression(TifHandle& h, uint16_t scheme) {
    for (const CodecRow& c : kCodecs) {
        if (c.scheme != scheme)
            continue;
        // A codec that installs only some of these hooks must not inherit the rest from the one
        // before it.
        h.hooks.cleanup = nullptr;
        h.hooks.seekRows = nullptr;
        h.hooks.preDecode = nullptr;
        h.hooks.postEncode = nullptr;
        h.hooks.preEncode = nullptr;
        h.hooks.beforeDirectoryWrite = nullptr;
        return c.setup(h);
    }
    return 0;
}

int TIFAppendStrip(TifHandle& h, uint32_t strip, const uint8_t* data, uint32_t n) {
    TifDirectory& d = h.dir;
    if (strip >= d.stripOffsets.size() || strip >= d.stripByteCounts.size())
        return 0;
    const uint64_t end = h.io->size();
    // Strip offsets and counts are 32-bit: a strip that would pass 4 GiB
    // fails the write instead of wrapping.
    if (end + n > 0xFFFFFFFFull ||
        static_cast<uint64_t>(d.stripByteCounts[strip]) + n > 0xFFFFFFFFull)
        return 0;
    // Only the first bytes of a strip fix its offset; later pieces just raise the count. The
    // pieces of one strip must therefore be appended with nothing else written between them.
    if (d.stripByteCounts[strip] == 0)
        d.stripOffsets[strip] = static_cast<uint32_t>(end);
    if (n && !h.io->writeAt(end, data, n))
        return 0;
    h.currentOffset = end + n;
    d.stripByteCounts[strip] += n;
    return 1;
}

int TIFWriteRawBuffer(TifHandle& h) {
    const auto n = static_cast<uint32_t>(std::max(h.rawCount, 0));
    // The bits are reversed in place, which is possible because the buffer is emptied once the
    // write succeeds.
    if (h.dir.fillOrder != h.naturalFillOrder)
        for (uint32_t i = 0; i < n; ++i)
            h.raw[i] = tifReversedBits(h.raw[i]);
    if (!TIFAppendStrip(h, h.currentStrip, h.raw.data(), n))
        return 0;
    h.rawCount = 0;
    h.rawPosition = 0;
    return 1;
}

int TIFFlushStrip(TifHandle& h) {
    if (!(h.flags & kTifWritingStarted))
        return 0;
    // Runs before the write so that whatever the codec still adds to the raw buffer goes into this
    // strip.
    if (h.hooks.postEncode && !h.hooks.postEncode(h))
        return 0;
    return TIFWriteRawBuffer(h);
}

int TIFFlushOnClose(TifHandle& h) {
    if (h.mode == 0)
        return 1;
    // Pending bytes go out before the directory, because appending them updates the strip offsets
    // and counts that the directory records.
    if (h.rawCount > 0 && !TIFFlushStrip(h))
        return 0;
    if (h.flags & kTifDirectoryChanged)
        return TIFWriteDirectory(h);
    return 1;
}

} // namespace imgio
