// Creating a file for writing, checking a handle may write, and writing
// rows into strips.
#include "tiff_engine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace imgio {

// Creates TIFF files and places pixel rows into strips. A new handle starts with a default
// directory; the caller sets its tags, and the first write passes through TIFWriteCheck, which
// sizes the strip tables. Rows then go one by one through the codec's encodeRow hook, or a whole
// plain plane goes out in one append. Both ways share the handle's strip and row position.
int32_t& tifLzwFlag() {
    static int32_t flag = 0;
    return flag;
}

TifHandle* TIFCreate(const char* path, uint16_t mode) {
    TifCreateFailure failure;
    return TIFCreateReporting(path, mode, failure);
}

// `failure` names the step about to be tried, so an early return already carries its reason; only
// full success sets None. The caller owns the returned handle.
TifHandle* TIFCreateReporting(const char* path, uint16_t mode, TifCreateFailure& failure) {
    failure = TifCreateFailure::Open;
    auto io = createFileForWriting(path ? path : "");
    if (!io)
        return nullptr;
    failure = TifCreateFailure::Memory;
    auto* h = new (std::nothrow) TifHandle;
    if (!h)
        return nullptr;
    h->path = path;
    h->io = std::move(io);
    // TIFWriteCheck refuses mode 0, so a zero becomes 1 to let the new handle write.
    h->mode = mode ? mode : 1;
    // Little-endian mark, version 42 and a directory offset of 0, meaning none yet. Sending it at
    // once makes a header that cannot be written fail the creation.
    const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (!h->io->writeAt(0, header, sizeof header) || !h->io->sendPending()) {
        failure = TifCreateFailure::Header;
        delete h;
        return nullptr;
    }
    TIFSetByteOrder(*h, 0x4949, false);
    h->byteOrderMark = 0x4949;
    h->version = 42;
    h->firstDirectoryOffset = 0;
    h->currentDirectoryOffset = 0;
    TIFDefaultDirectory(*h);
    h->flags |= kTifBuffersReady;
    failure = TifCreateFailure::None;
    return h;
}

// The first success lays out the strips and sets kTifWritingStarted; later calls return at once
// and keep the tables. Dimensions and planar configuration must be set beforehand.
int TIFWriteCheck(TifHandle& h) {
    if (h.mode == 0)
        return 0;
    if (h.flags & kTifWritingStarted)
        return 1;
    if (!TIFFieldIsSet(h, kFieldImageDimensions) || !TIFFieldIsSet(h, kFieldPlanarConfig))
        return 0;
    TifDirectory& d = h.dir;
    // Rounded up: 100 rows at 30 per strip give (100 + 29) / 30 = 4 strips. Without rows per strip
    // or a length, one strip is assumed. The 64-bit sum cannot wrap.
    const uint64_t perImage =
        d.rowsPerStrip == kTifUnset || d.rowsPerStrip == 0 || d.imageLength == 0
            ? 1
            : (uint64_t{d.imageLength} + d.rowsPerStrip - 1) / d.rowsPerStrip;
    const uint64_t strips = perImage * (d.planarConfig == 2 ? d.samplesPerPixel : 1);
    if (strips > 0xFFFFFFF)
        return 0;
    d.stripsPerImage = static_cast<uint32_t>(perImage);
    d.numberOfStrips = static_cast<uint32_t>(strips);
    d.stripOffsets.assign(d.numberOfStrips, 0);
    d.stripByteCounts.assign(d.numberOfStrips, 0);
    TIFMarkFieldSet(h, kFieldStripOffsets);
    TIFMarkFieldSet(h, kFieldStripByteCounts);
    // The unset value differs from any strip number a row can have, so the first row opens its
    // strip.
    h.currentStrip = kTifUnset;
    h.currentRow = kTifUnset;
    h.flags |= kTifWritingStarted;
    return 1;
}

int TIFWriteScanline(TifHandle& h, const uint8_t* row, uint32_t r, uint32_t sample) {
    if (!TIFWriteCheck(h))
        return 0;
    TifDirectory& d = h.dir;
    if (h.raw.empty()) {
        const int64_t rowSize = TIFRowSize(h);
        if (rowSize <= 0)
            return 0;
        h.rowSize = static_cast<int32_t>(rowSize);
        h.raw.assign(std::max<size_t>(static_cast<size_t>(rowSize), 8192), 0);
        h.rawCount = 0;
        h.rawPosition = 0;
    }
    // Only interleaved images may grow. With separate planes a strip's number depends on the
    // strips per plane, so a longer image would renumber strips already placed.
    if (r >= d.imageLength) {
        if (d.planarConfig == 2)
            return 0;
        d.imageLength = r + 1;
    }
    const uint32_t rps =
        d.rowsPerStrip == kTifUnset || d.rowsPerStrip == 0 ? kTifUnset : d.rowsPerStrip;
    uint64_t strip = rps == kTifUnset ? 0 : r / rps;
    if (d.planarConfig == 2) {
        if (sample >= d.samplesPerPixel)
            return 0;
        // With 4 strips per plane, strip 1 of sample 2 becomes 1 + 2 x 4 = 9.
        strip += uint64_t{sample} * d.stripsPerImage;
    }
    if (strip > 0xFFFFFFF)
        return 0;
    const auto s = static_cast<uint32_t>(strip);
    if (s != h.currentStrip) {
        // The finished strip is flushed while currentStrip still names it. The last strip has no
        // successor to trigger this, so it is not flushed here.
        if (h.currentStrip != kTifUnset && !TIFFlushStrip(h))
            return 0;
        h.currentStrip = s;
        if (d.planarConfig == 1 && rps != kTifUnset)
            d.stripsPerImage =
                std::max<uint32_t>(d.stripsPerImage, (d.imageLength + rps - 1) / rps);
        // First row of the strip within its plane: strip 9 with 4 strips per plane of 30 rows
        // starts at (9 % 4) x 30 = 30.
        h.currentRow = rps == kTifUnset ? 0 : (s % std::max<uint32_t>(d.stripsPerImage, 1)) * rps;
        if (h.hooks.preEncode && !h.hooks.preEncode(h))
            return 0;
    }
    if (s >= d.stripOffsets.size()) {
        if (d.planarConfig != 1)
            return 0;
        d.stripOffsets.resize(s + 1, 0);
        d.stripByteCounts.resize(s + 1, 0);
        d.numberOfStrips = s + 1;
    }
    // Rows go out in order: a codec cannot skip forward or go back.
    if (r != h.currentRow)
        return 0;
    if (!h.hooks.encodeRow)
        return 0;
    const int result = h.hooks.encodeRow(h, row, static_cast<uint32_t>(h.rowSize));
    ++h.currentRow;
    return result;
}

int TIFWritePlainPlane(TifHandle& h, const uint8_t* rows, uint32_t count) {
    return TIFWritePlainPlane(h, count, [rows](TifIo& io, uint64_t total) {
        const std::span<const uint8_t> plane(rows, static_cast<size_t>(total));
        return io.append({&plane, 1});
    });
}

// Returns 1 when written, 0 on failure and -1 when the plane does not qualify for a direct append.
// With -1 no pixel has been sent, so the rows can still go through TIFWriteScanline.
int TIFWritePlainPlane(TifHandle& h, uint32_t count, const TifPlaneSender& send) {
    if (!TIFWriteCheck(h))
        return 0;
    TifDirectory& d = h.dir;
    const int64_t rowSize = TIFRowSize(h);
    if (!TIFRowsStoredPlain(h) || h.hooks.preEncode || h.hooks.postEncode || d.planarConfig != 1 ||
        d.fillOrder != h.naturalFillOrder || (h.flags & kTifSwapBytes) || rowSize <= 0 ||
        count == 0 || count != d.imageLength || h.currentStrip != kTifUnset || h.rawCount != 0)
        return -1;
    const uint32_t rps = d.rowsPerStrip == kTifUnset || d.rowsPerStrip == 0
                             ? count
                             : std::min(d.rowsPerStrip, count);
    const uint32_t strips = (count + rps - 1) / rps;
    if (strips > d.stripOffsets.size() || strips > d.stripByteCounts.size())
        return -1;
    const uint64_t total = static_cast<uint64_t>(rowSize) * count;
    const uint64_t end = h.io->size();
    // Strip offsets and counts are 32-bit: a plane that would pass 4 GiB
    // fails the write instead of wrapping.
    if (end + total > 0xFFFFFFFFull)
        return 0;
    uint64_t at = end;
    // Strips lie back to back from the old end of the file: 250 rows of 300 bytes at 100 per strip
    // give 30000, 30000 and 15000 bytes.
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t stripRows = std::min(rps, count - s * rps);
        d.stripOffsets[s] = static_cast<uint32_t>(at);
        d.stripByteCounts[s] = static_cast<uint32_t>(stripRows * static_cast<uint64_t>(rowSize));
        at += d.stripByteCounts[s];
    }
    h.io->reserveAppend(total);
    if (!send(*h.io, total))
        return 0;
    h.rowSize = static_cast<int32_t>(rowSize);
    h.currentRow = count;
    h.currentOffset = end + total;
    return 1;
}

// Empties the optional fields and clears their bits together, so that TIFGetTag reports them as
// absent. Keep the list of members and the list of bits in step.
void TIFFreeWrittenFields(TifHandle& h) {
    TifDirectory& d = h.dir;
    d.grayResponseCurve = {};
    d.colorResponseCurve = {};
    d.colorMap = {};
    for (auto* t : {&d.documentName, &d.imageDescription, &d.make, &d.model, &d.pageName,
                    &d.software, &d.dateTime, &d.artist, &d.hostComputer})
        *t = {};
    d.mmHeader = {};
    d.mmStamp = {};
    d.mmExtra = {};
    d.mmUserDefinedBlock = {};
    for (uint16_t bit :
         {kFieldGrayResponseCurve, kFieldColorResponseCurve, kFieldColorMap, kFieldDocumentName,
          kFieldImageDescription, kFieldMake, kFieldModel, kFieldPageName, kFieldSoftware,
          kFieldDateTime, kFieldArtist, kFieldHostComputer, kFieldMMHeader, kFieldMMStamp,
          kFieldMMExtra, kFieldMMUserDefinedBlock})
        TIFClearField(h, bit);
}

} // namespace imgio
