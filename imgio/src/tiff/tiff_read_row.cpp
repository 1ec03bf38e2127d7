// Reading rows out of strips: loading a strip, restarting it, and handing
// each row to the codec.
#include "tiff_codec_internal.h"

#include <algorithm>
#include <cstdint>

namespace imgio {
namespace {

// Upper bound on a single readAt request in TIFLoadStrip: a strip of 70000 bytes is asked for as
// 32768, 32768 and 4464.
constexpr uint32_t kReadPiece = 32768;

} // namespace

// Rewinds to the first row of a strip whose bytes are already in the raw buffer, without touching
// the file. TIFLoadStrip ends here after filling the buffer, and TIFReadRow comes here directly to
// go back within the current strip. Returns 0 when the codec's preDecode hook refuses.
int TIFStartStrip(TifHandle& h, uint32_t strip) {
    const TifDirectory& d = h.dir;
    h.currentStrip = strip;
    const uint32_t perImage = std::max<uint32_t>(d.stripsPerImage, 1);
    // The modulo turns a strip of a later sample plane back into an image row: with 4 strips per
    // image and 8 rows per strip, strip 5 starts at row (5 % 4) * 8 = 8.
    h.currentRow = (strip % perImage) * d.rowsPerStrip;
    h.rawPosition = 0;
    h.rawCount = h.loadedBytes;
    if (h.hooks.preDecode && !h.hooks.preDecode(h))
        return 0;
    return 1;
}

// Fills the raw buffer with one strip and readies the codec at its first row. A strip cut short by
// the end of the file still loads with the bytes there are; only a bad index, an oversized count,
// a read error or a preDecode refusal gives 0.
int TIFLoadStrip(TifHandle& h, uint32_t strip) {
    const TifDirectory& d = h.dir;
    if (strip >= d.numberOfStrips || strip >= d.stripOffsets.size() ||
        strip >= d.stripByteCounts.size())
        return 0;
    const uint64_t offset = d.stripOffsets[strip];
    const uint64_t fileSize = TIFFileSize(h);
    // The strip's bytes never reach past the end of the file, whatever its
    // byte count says.
    const uint64_t n =
        std::min<uint64_t>(d.stripByteCounts[strip], offset < fileSize ? fileSize - offset : 0);
    // The loaded length is kept as an int32_t, so a larger count could not be stored.
    if (n > 0x7FFFFFFF)
        return 0;
    // Room is taken in steps of 1024 bytes (1500 becomes 2048) and never reduced, so strips of
    // similar length reuse one buffer. Clearing before the resize leaves no old bytes to carry
    // over.
    const size_t rounded = (static_cast<size_t>(n) + 1023) / 1024 * 1024;
    if (h.raw.size() < rounded) {
        h.raw.clear();
        h.raw.shrink_to_fit();
        h.raw.resize(rounded);
    }
    size_t done = 0;
    while (done < n) {
        const size_t piece = std::min<size_t>(kReadPiece, static_cast<size_t>(n) - done);
        const int64_t got = h.io->readAt(offset + done, h.raw.data() + done, piece);
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    // Bits are turned round once for the whole strip, and only over the bytes really read, so a
    // later restart must not do it again.
    if (d.fillOrder != h.naturalFillOrder)
        for (size_t i = 0; i < done; ++i)
            h.raw[i] = tifReversedBits(h.raw[i]);
    h.loadedBytes = static_cast<int32_t>(done);
    return TIFStartStrip(h, strip);
}

// Copies rows straight from the file into out, bypassing the codec hooks, so it suits only rows
// stored plain. Strips are picked by row alone, with no sample index. Returns how many rows from
// first on are complete; a short count means the rows after it were not delivered.
uint32_t TIFReadPlainRows(TifHandle& h, uint8_t* out, uint32_t first, uint32_t count) {
    const TifDirectory& d = h.dir;
    if (d.rowsPerStrip == 0 || h.rowSize <= 0)
        return 0;
    // The raw buffer is passed by: a later row read loads its strip afresh.
    h.currentStrip = kTifUnset;
    const size_t rowSize = static_cast<size_t>(h.rowSize);
    // Rows whose length does not fit the swapped sample size: TIFReadRow
    // refuses each of them.
    if ((h.flags & kTifSwapBytes) && (d.bitsPerSample == 16 || d.bitsPerSample == 32) &&
        rowSize % (d.bitsPerSample / 8) != 0)
        return 0;
    const uint32_t perImage = std::max<uint32_t>(d.stripsPerImage, 1);
    const uint64_t fileSize = TIFFileSize(h);
    uint32_t done = 0;
    while (done < count) {
        const uint32_t row = first + done;
        const uint32_t strip = row / d.rowsPerStrip;
        if (row >= d.imageLength || strip >= d.numberOfStrips || strip >= d.stripOffsets.size() ||
            strip >= d.stripByteCounts.size())
            break;
        const uint32_t stripRow = (strip % perImage) * d.rowsPerStrip;
        const uint64_t offset = d.stripOffsets[strip];
        const uint64_t held =
            std::min<uint64_t>(d.stripByteCounts[strip], offset < fileSize ? fileSize - offset : 0);
        // Bytes of the strip that lie ahead of the wanted row: row 10 in a strip starting at row
        // 8, with 100-byte rows, skips 200.
        const uint64_t skip = uint64_t{row - stripRow} * rowSize;
        if (row < stripRow || held > 0x7FFFFFFF || held < skip)
            break;
        // The rows this strip gives towards the count, and those its bytes hold.
        const uint32_t wanted =
            std::min({count - done, stripRow + d.rowsPerStrip - row, d.imageLength - row});
        auto whole = static_cast<uint32_t>(std::min<uint64_t>(wanted, (held - skip) / rowSize));
        // The strips that follow in the file, each where the last one ends,
        // go in the same request: a plane written strip after strip is read
        // in one.
        uint32_t asked = wanted;
        // Merging goes on only while each strip so far holds all the rows asked of it, since a
        // short one would shift the rows behind it. With 100-byte rows and 8-row strips at 1000,
        // 1800 and 2600, 24 rows become one request of 2400 bytes at 1000.
        for (uint32_t next = strip + 1; whole == asked && done + asked < count; ++next) {
            const uint32_t nextRow = row + asked;
            if (nextRow >= d.imageLength || next >= d.numberOfStrips ||
                next >= d.stripOffsets.size() || next >= d.stripByteCounts.size() ||
                (next % perImage) * d.rowsPerStrip != nextRow ||
                d.stripOffsets[next] != offset + skip + uint64_t{whole} * rowSize)
                break;
            const uint64_t nextOffset = d.stripOffsets[next];
            const uint64_t nextHeld = std::min<uint64_t>(
                d.stripByteCounts[next], nextOffset < fileSize ? fileSize - nextOffset : 0);
            if (nextHeld > 0x7FFFFFFF)
                break;
            const uint32_t nextWanted =
                std::min({count - done - asked, d.rowsPerStrip, d.imageLength - nextRow});
            asked += nextWanted;
            whole += static_cast<uint32_t>(std::min<uint64_t>(nextWanted, nextHeld / rowSize));
        }
        uint8_t* to = out + size_t{done} * rowSize;
        const int64_t got = h.io->readAt(offset + skip, to, size_t{whole} * rowSize);
        if (got < 0)
            break;
        // A row that arrived in part is not counted: 750 bytes of 100-byte rows give 7.
        const auto rows = static_cast<uint32_t>(static_cast<uint64_t>(got) / rowSize);
        if (d.fillOrder != h.naturalFillOrder)
            for (size_t i = 0; i < size_t{rows} * rowSize; ++i)
                to[i] = tifReversedBits(to[i]);
        for (uint32_t r = 0; r < rows; ++r)
            swapRowSamples(h, to + size_t{r} * rowSize, static_cast<uint32_t>(rowSize));
        done += rows;
        if (rows < asked)
            break;
    }
    return done;
}

// Tells where in the file the first count rows begin when they form one unbroken run that needs
// neither decoding, bit reversal nor byte swapping, else -1. It checks the directory and file size
// only and reads no pixels.
int64_t TIFPlainRowsRun(TifHandle& h, uint32_t count) {
    const TifDirectory& d = h.dir;
    if (!TIFRowsStoredPlain(h) || d.rowsPerStrip == 0 || h.rowSize <= 0 || count == 0 ||
        count > d.imageLength || d.fillOrder != h.naturalFillOrder ||
        ((h.flags & kTifSwapBytes) && (d.bitsPerSample == 16 || d.bitsPerSample == 32)))
        return -1;
    const auto rowSize = static_cast<uint64_t>(h.rowSize);
    const size_t strips =
        std::min({size_t{d.numberOfStrips}, d.stripOffsets.size(), d.stripByteCounts.size()});
    uint64_t start = 0;
    uint32_t rows = 0;
    for (size_t strip = 0; rows < count; ++strip) {
        if (strip >= strips)
            return -1;
        const uint32_t taken = std::min(count - rows, d.rowsPerStrip);
        // Each later strip must begin exactly where the rows before it end: with start 1000, 8
        // rows per strip and 100-byte rows, strip 1 has to be at 1800.
        if (strip == 0)
            start = d.stripOffsets[0];
        else if (d.stripOffsets[strip] != start + rows * rowSize)
            return -1;
        if (d.stripByteCounts[strip] < taken * rowSize)
            return -1;
        rows += taken;
    }
    // An end below the start means the sum wrapped round. The bound on start keeps the signed
    // result from turning negative and being taken for the refusal.
    const uint64_t end = start + count * rowSize;
    if (end < start || end > TIFFileSize(h) || start > uint64_t{INT64_MAX})
        return -1;
    return static_cast<int64_t>(start);
}

int TIFFileDescriptor(const TifHandle& h) {
    return h.io ? h.io->descriptor() : -1;
}

// Decodes one row, keeping the strip and row position in the handle between calls. Reading rows in
// ascending order is the cheap path, as a strip is loaded once and decoded onward; an earlier row
// restarts the strip, and a later one needs the codec's seekRows hook.
int TIFReadRow(TifHandle& h, uint8_t* buffer, uint32_t row, uint32_t sample) {
    const TifDirectory& d = h.dir;
    if (row >= d.imageLength || d.rowsPerStrip == 0 || h.rowSize <= 0)
        return 0;
    uint64_t strip = row / d.rowsPerStrip;
    if (d.planarConfig == 2) {
        if (sample >= d.samplesPerPixel)
            return 0;
        // With separate planes each sample has its own set of strips: row 10 at 8 rows per strip
        // is strip 1, and for sample 2 with 4 strips per image it becomes 1 + 2 * 4 = 9.
        strip += uint64_t{sample} * d.stripsPerImage;
    }
    if (strip >= d.numberOfStrips)
        return 0;
    const auto s = static_cast<uint32_t>(strip);
    if (s != h.currentStrip) {
        if (!TIFLoadStrip(h, s))
            return 0;
    } else if (row < h.currentRow) {
        if (!TIFStartStrip(h, s))
            return 0;
    }
    if (row != h.currentRow) {
        if (!h.hooks.seekRows || !h.hooks.seekRows(h, row - h.currentRow))
            return 0;
        h.currentRow = row;
    }
    if (!h.hooks.decodeRow)
        return 0;
    const int result = h.hooks.decodeRow(h, buffer, static_cast<uint32_t>(h.rowSize));
    // The row counts as passed even when decoding fails, so asking for it again restarts the
    // strip.
    ++h.currentRow;
    return result;
}

} // namespace imgio
