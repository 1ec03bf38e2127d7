// Reading one directory into the handle's directory record, and stepping
// to the next plane's directory.
#include "tiff_engine.h"

#include <cstring>

namespace imgio {
namespace {

// Reads a directory in two passes over its entries. tifReadEntries fetches the raw entries and the
// link to the next directory; TIFReadDirectory then sets the geometry tags, works out the number
// of strips from them, and lets secondPass fetch the remaining values, since the strip arrays are
// checked against that number. The results go into h.dir, replacing the directory read before. The
// handle's next offset moves along the chain, and its set of visited offsets ends a chain that
// loops. TIFReadNextPage repeats the step until it meets a page.
bool isGeometryTag(uint16_t tag) {
    return tag == 256 || tag == 257 || tag == 277 || tag == 278 || tag == 284;
}

// Response curves and the colour map: tables of 2^bits values (256 from 9
// bits on), read from the entry's offset.
bool readTables(TifHandle& h, const TifEntry& e, int tables) {
    // Takes the bits set so far, so it relies on tag 258 coming before 291, 301 and 320, as in a
    // directory sorted by tag.
    const uint16_t bits = h.dir.bitsPerSample;
    const uint32_t n = bits >= 9 ? 256 : 1u << bits;
    // The length comes from the bits and not from the entry's own count: an 8-bit colour map is
    // read as 3 * 256 = 768 values.
    TifEntry all = e;
    all.type = kTifShort;
    all.count = n * static_cast<uint32_t>(tables);
    std::vector<uint16_t> v(all.count);
    if (all.count * 2 <= 4) {
        // The tables fit in the value field, which was swapped as one 32-bit number. Swapping it
        // back restores the file's bytes, and then each short is swapped by itself: bytes 00 01 00
        // 02 give 1 and 2, not 2 and 1.
        uint32_t field = e.value;
        if (h.flags & kTifSwapBytes)
            TIFSwap32(field);
        std::memcpy(v.data(), &field, all.count * 2);
        if (h.flags & kTifSwapBytes)
            TIFSwapArray16(v.data(), v.size());
    } else if (TIFFetchData(h, all, v.data(), v.size() * 2) == 0) {
        return false;
    }
    if (tables == 1)
        return TIFSetTag(&h, e.tag, v.data());
    return TIFSetTag(&h, e.tag, v.data(), v.data() + n, v.data() + 2 * n);
}

// A false from here makes the whole directory fail. The geometry tags do nothing now, as the first
// pass has set them.
bool secondPass(TifHandle& h, const TifEntry& e, bool& haveByteCounts) {
    TifDirectory& d = h.dir;
    switch (e.tag) {
    case 256:
    case 257:
    case 277:
    case 278:
    case 284:
        return true;
    case 339: {
        uint32_t v;
        return TIFFetchPerSampleShort(h, e, &v) && TIFSetTag(&h, 339, static_cast<int>(v));
    }
    case 269:
    case 270:
    case 271:
    case 272:
    case 285:
    case 305:
    case 306:
    case 315:
    case 316: {
        if (e.count == 0)
            return true;
        std::vector<char> text;
        return TIFFetchText(h, e, text) && TIFSetTag(&h, e.tag, text.data());
    }
    case 282:
    case 283:
    case 286:
    case 287:
        return TIFSetTag(&h, e.tag, TIFFetchRational(h, e));
    case 34361: {
        std::vector<uint8_t> header;
        if (e.count == kMMHeaderSize || e.count == kMMHeaderWrittenSize || e.count == 1430) {
            if (!TIFFetchMMHeader(h, e, header))
                return false;
        } else {
            // A header of another length does not fail the directory: a header of zeros takes its
            // place.
            header.assign(kMMHeaderSize, 0);
        }
        return TIFSetTag(&h, 34361, header.data());
    }
    case 34362: {
        std::vector<uint8_t> stamp;
        return TIFFetchMMStamp(h, e, stamp) && TIFSetTag(&h, 34362, stamp.data());
    }
    case 34363:
    case 34386: {
        if (e.count == 0)
            return TIFSetTag(&h, e.tag, static_cast<const void*>(nullptr), 0u);
        // A count greater than the file's size cannot be true; it leaves the vector empty and is
        // refused before memory is asked for.
        std::vector<uint8_t> bytes(e.count > TIFFileSize(h) ? 0 : e.count);
        if (bytes.empty() || TIFFetchData(h, e, bytes.data(), bytes.size()) == 0)
            return false;
        return TIFSetTag(&h, e.tag, static_cast<const void*>(bytes.data()), e.count);
    }
    case 291:
        return readTables(h, e, 1);
    case 301:
    case 320:
        return readTables(h, e, 3);
    case 297: {
        uint16_t pair[2];
        TIFFetchShortPair(h, pair, e);
        return TIFSetTag(&h, 297, static_cast<int>(pair[0]), static_cast<int>(pair[1]));
    }
    case 255:
        return true;
    case 259: {
        uint32_t v;
        if (e.count == 1)
            v = TIFInlineValue(h, e);
        else if (!TIFFetchPerSampleShort(h, e, &v))
            return false;
        // CCITT group 3 has no decoder here: refuse it rather than hand the
        // coded strips out as pixels.
        if (v == 3)
            return false;
        return TIFSetTag(&h, 259, static_cast<int>(v));
    }
    case 258:
    case 280:
    case 281: {
        uint32_t v;
        return TIFFetchPerSampleShort(h, e, &v) && TIFSetTag(&h, e.tag, static_cast<int>(v));
    }
    case 273:
    case 279: {
        // Both arrays must cover every strip the geometry asks for; a
        // longer array is read whole, a shorter one refused.
        if (e.count < d.numberOfStrips)
            return false;
        std::vector<uint32_t>& out = e.tag == 273 ? d.stripOffsets : d.stripByteCounts;
        if (!TIFFetchStripArray(h, e, e.count, out))
            return false;
        if (e.tag == 279)
            haveByteCounts = true;
        return true;
    }
    default:
        return TIFSetTag(&h, e.tag, TIFInlineValue(h, e));
    }
}

} // namespace

// Failed means the entries could not be read. NoNext means they are whole but the link after them
// is not there; next is then 0, which ends the chain after this directory.
TifEntriesRead tifReadEntries(TifIo& io, uint32_t offset, bool swap, std::vector<TifEntry>& entries,
                              uint32_t& next) {
    next = 0;
    uint16_t count;
    if (!io.readExact(offset, &count, 2))
        return TifEntriesRead::Failed;
    if (swap)
        TIFSwap16(count);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 12);
    if (count && !io.readExact(uint64_t{offset} + 2, bytes.data(), bytes.size()))
        return TifEntriesRead::Failed;
    entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TifEntry& e = entries[i];
        std::memcpy(&e.tag, &bytes[i * 12], 2);
        std::memcpy(&e.type, &bytes[i * 12 + 2], 2);
        std::memcpy(&e.count, &bytes[i * 12 + 4], 4);
        std::memcpy(&e.value, &bytes[i * 12 + 8], 4);
        // The value is swapped as one 32-bit number whatever the entry's type, so code that takes
        // shorter values from it has to allow for that, as readTables does.
        if (swap) {
            TIFSwap16(e.tag);
            TIFSwap16(e.type);
            TIFSwap32(e.count);
            TIFSwap32(e.value);
        }
    }
    if (!io.readExact(uint64_t{offset} + 2 + bytes.size(), &next, 4)) {
        next = 0;
        return TifEntriesRead::NoNext;
    }
    if (swap)
        TIFSwap32(next);
    return TifEntriesRead::Whole;
}

int TIFReadDirectory(TifHandle& h) {
    const uint32_t offset = h.nextDirectoryOffset;
    // A chain that comes back to a directory already read ends there.
    if (offset == 0 || !h.visitedDirectories.insert(offset).second)
        return 0;
    std::vector<TifEntry> entries;
    uint32_t next = 0;
    if (tifReadEntries(*h.io, offset, (h.flags & kTifSwapBytes) != 0, entries, next) ==
        TifEntriesRead::Failed)
        return 0;
    // The handle steps on before the entries are checked, so after a directory refused below the
    // next call goes to the one that follows.
    h.currentDirectoryOffset = offset;
    h.nextDirectoryOffset = next;

    h.flags &= static_cast<uint16_t>(~kTifWritingStarted);
    if (h.directoryRead)
        TIFFreeDirectory(h);
    h.directoryRead = true;
    TIFDefaultDirectory(h);
    // Tag 284 may be left out of a file, but the check after the first pass wants the field set,
    // so it is set to interleaved samples before the entries are seen.
    TIFSetTag(&h, 284, 1);

    std::vector<bool> skipped(entries.size(), false);
    uint64_t outOfLineBytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TifEntry& e = entries[i];
        const uint64_t bytes = uint64_t{e.count} * tifTypeSize(e.type);
        if (bytes > 4)
            outOfLineBytes += bytes;
        const TifField* any = TIFFindField(e.tag, 0);
        // A tag the field table does not know, or ignores, is skipped in both passes. A known tag
        // with a type the table does not list for it ends the read.
        if (!any || any->bit == kFieldIgnored) {
            skipped[i] = true;
            continue;
        }
        if (!TIFFindField(e.tag, e.type))
            return 0;
        if (isGeometryTag(e.tag)) {
            if (!TIFSetTag(&h, e.tag, TIFInlineValue(h, e)))
                return 0;
        } else if (e.tag == 273) {
            // Only marked as present here; the array itself waits for the second pass, when the
            // number of strips is known.
            TIFMarkFieldSet(h, kFieldStripOffsets);
        } else if (e.tag == 279) {
            TIFMarkFieldSet(h, kFieldStripByteCounts);
        }
    }
    TifDirectory& d = h.dir;
    if (!TIFFieldIsSet(h, kFieldImageDimensions) || !TIFFieldIsSet(h, kFieldPlanarConfig) ||
        !TIFFieldIsSet(h, kFieldStripOffsets))
        return 0;
    if (d.planarConfig != 1 && d.planarConfig != 2)
        return 0;

    // Rounded up, so a last strip with fewer rows counts: 100 rows at 16 a strip give (100 + 15) /
    // 16 = 7. With the planes apart each sample has its own strips, 21 for three samples.
    const uint64_t perImage = d.rowsPerStrip == kTifUnset
                                  ? 1
                                  : (uint64_t{d.imageLength} + d.rowsPerStrip - 1) / d.rowsPerStrip;
    const uint64_t strips = perImage * (d.planarConfig == 2 ? d.samplesPerPixel : 1);
    // A strip takes at least a byte, so more strips than the file has bytes means a damaged
    // directory.
    if (strips > TIFFileSize(h))
        return 0;
    d.stripsPerImage = static_cast<uint32_t>(perImage);
    d.numberOfStrips = static_cast<uint32_t>(strips);

    bool haveByteCounts = false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!skipped[i] && !secondPass(h, entries[i], haveByteCounts))
            return 0;

    // Missing byte counts can be made up only for a single strip, which is taken to reach the end
    // of the file.
    if (!haveByteCounts) {
        if (d.numberOfStrips > 1 || d.stripOffsets.empty())
            return 0;
        const uint64_t fileSize = TIFFileSize(h);
        // The 14 bytes are the file header's 8, the entry count's 2 and the link's 4. Ten entries
        // with nothing out of line use 134; with the strip at offset 8, a file of 1000 bytes
        // leaves 866.
        const uint64_t used =
            std::max<uint64_t>(12 * entries.size() + 14 + outOfLineBytes, d.stripOffsets[0]);
        if (fileSize <= used)
            return 0;
        d.stripByteCounts.assign(1, static_cast<uint32_t>(fileSize - used));
        TIFMarkFieldSet(h, kFieldStripByteCounts);
    }
    if (d.stripOffsets.size() < d.numberOfStrips || d.stripByteCounts.size() < d.numberOfStrips)
        return 0;
    // Filled in only now, because the strip count above has to tell an unset value from a real
    // one.
    if (d.rowsPerStrip == kTifUnset)
        d.rowsPerStrip = d.imageLength;
    // A shift by 32 is undefined for a 32-bit value, hence the separate case; 12 bits give 4095.
    if (!TIFFieldIsSet(h, kFieldMaxSampleValue))
        d.maxSampleValue = d.bitsPerSample >= 32 ? 0xFFFFFFFFu : (1u << d.bitsPerSample) - 1;

    // The row and strip positions belonged to the directory before this one.
    h.currentRow = kTifUnset;
    h.currentStrip = kTifUnset;
    const int64_t rowSize = TIFRowSize(h);
    if (rowSize < 0)
        return 0;
    h.rowSize = static_cast<int32_t>(rowSize);
    return 1;
}

// Passes over directories whose subfile type is not exactly 2, a page of a document, or is not
// given at all. It ends because TIFReadDirectory takes no offset twice.
int TIFReadNextPage(TifHandle& h) {
    for (;;) {
        if (!TIFReadDirectory(h))
            return 0;
        if (TIFFieldIsSet(h, kFieldSubfileType) && h.dir.subfileType == 2)
            return 1;
    }
}

} // namespace imgio
