// Writing the current directory: entries in tag order, out-of-line values
// after it, the link from the previous directory, and the strip tables
// patched once the plane's strips are on disk.
#include "tiff_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace imgio {
namespace {

// Turns the handle's in-memory directory into bytes at the end of the file and hooks it onto the
// chain of directories. TIFWriteDirectory closes the open strip, fixes where the entry block will
// sit, links to it, and lets Emitter build the entries while larger values go to disk behind the
// block. The block itself is written last, when the value offsets are known. TIFRewriteStripTables
// runs after the plane's rows and overwrites the strip tables in place. The two share
// currentDirectoryOffset, and lastNextField carries the link position over to the next directory.
constexpr uint64_t kMaxOffset = 0xFFFFFFFFull;

// Gathers entries in the order they are added and writes the values that do not fit into them. A
// failed write clears ok and drops that entry, and nothing sets ok again, so the caller has to
// test it after each field.
struct Emitter {
    TifHandle& h;
    std::vector<TifEntry> entries;
    bool ok = true;

    // A value of more than 4 bytes (or any private payload) goes out of line.
    void add(uint16_t tag, uint16_t type, uint32_t count, const void* data, size_t bytes,
             bool forceOutOfLine = false) {
        TifEntry e{tag, type, count, 0};
        // Small values sit at the start of the 4-byte value field with zeros behind them: a SHORT
        // takes the first two bytes and leaves the last two 0.
        if (bytes <= 4 && !forceOutOfLine) {
            uint8_t field[4] = {0, 0, 0, 0};
            if (bytes)
                std::memcpy(field, data, bytes);
            std::memcpy(&e.value, field, 4);
        } else {
            const uint64_t at = h.outOfLinePosition;
            // Every offset in a classic TIFF is 32-bit: a value past 4 GiB
            // fails the write instead of wrapping.
            if (at + bytes > kMaxOffset || (bytes && !h.io->writeAt(at, data, bytes))) {
                ok = false;
                return;
            }
            e.value = static_cast<uint32_t>(at);
            // Rounded up to an even offset, as TIFF wants its values on word boundaries: 3 bytes
            // at 100 end at 103, so the next value starts at 104.
            h.outOfLinePosition = (at + bytes + 1) & ~uint64_t{1};
        }
        entries.push_back(e);
    }

    void addShort(uint16_t tag, uint16_t v) { add(tag, kTifShort, 1, &v, 2); }
    void addLong(uint16_t tag, uint32_t v) { add(tag, kTifLong, 1, &v, 4); }

    void addRational(uint16_t tag, float value) {
        // The fixed denominator keeps four decimals: 72.5 is stored as 725000 / 10000.
        const uint32_t r[2] = {static_cast<uint32_t>(std::lround(double{value} * 10000.0)), 10000};
        add(tag, kTifRational, 1, r, 8);
    }

    void addPerSample(uint16_t tag, uint16_t value) {
        // TIFF wants one value per sample here, so the same value is repeated. Three samples make
        // 6 bytes and go out of line, while one or two stay inside the entry.
        const uint16_t n = std::max<uint16_t>(h.dir.samplesPerPixel, 1);
        std::vector<uint16_t> v(n, value);
        add(tag, kTifShort, n, v.data(), v.size() * 2);
    }

    void addText(uint16_t tag, const std::vector<char>& text) {
        // An ASCII count includes the terminating zero, so an empty text is still one zero byte. A
        // text that is not empty must bring its own terminator, because only its elements are
        // counted.
        static const char kEmpty[1] = {0};
        const char* p = text.empty() ? kEmpty : text.data();
        const size_t n = text.empty() ? 1 : text.size();
        add(tag, kTifAscii, static_cast<uint32_t>(n), p, n);
    }

    void addTables(uint16_t tag, const std::vector<uint16_t>* tables, int count) {
        // The tables are laid end to end, the whole first one before the second. Three tables of
        // 256 values give a count of 768 and 1536 bytes.
        std::vector<uint16_t> all;
        for (int i = 0; i < count; ++i)
            all.insert(all.end(), tables[i].begin(), tables[i].end());
        add(tag, kTifShort, static_cast<uint32_t>(all.size()), all.data(), all.size() * 2);
    }

    void addStrips(uint16_t tag, const std::vector<uint32_t>& a) {
        // The table gets its full length even when no strip has been written yet. That reserves
        // the room TIFRewriteStripTables later overwrites, and slots without a value hold 0.
        const uint32_t n = h.dir.numberOfStrips;
        std::vector<uint32_t> v(n, 0);
        std::copy_n(a.begin(), std::min<size_t>(n, a.size()), v.begin());
        add(tag, kTifLong, n, v.data(), v.size() * 4);
    }

    void addBytes(uint16_t tag, const uint8_t* p, size_t n) {
        // Forced out of line so that the entry holds an offset whatever the payload's size. An
        // empty payload writes no bytes and leaves an entry with count 0.
        add(tag, kTifByte, static_cast<uint32_t>(n), p, n, true);
    }

    void field(const TifField& f);
};

// Emits what one row of the field table stands for. Cases 256, 282 and 286 also emit the tag that
// follows them, since each pair shares one presence bit. Values that are not a single SHORT are
// handled in the first switch and return from there; the second switch only picks a value for the
// common addShort. A tag without a case adds nothing.
void Emitter::field(const TifField& f) {
    const TifDirectory& d = h.dir;
    switch (f.tag) {
    case 256:
        addLong(256, d.imageWidth);
        addLong(257, d.imageLength);
        return;
    case 258:
        addPerSample(258, d.bitsPerSample);
        return;
    case 280:
        addPerSample(280, static_cast<uint16_t>(d.minSampleValue));
        return;
    case 281:
        addPerSample(281, static_cast<uint16_t>(d.maxSampleValue));
        return;
    case 278:
        addLong(278, d.rowsPerStrip);
        return;
    case 273:
        addStrips(273, d.stripOffsets);
        return;
    case 279:
        addStrips(279, d.stripByteCounts);
        return;
    case 282:
        addRational(282, d.xResolution);
        addRational(283, d.yResolution);
        return;
    case 286:
        addRational(286, d.xPosition);
        addRational(287, d.yPosition);
        return;
    case 297:
        // Two SHORTs are exactly 4 bytes, so the pair stays inside the entry.
        add(297, kTifShort, 2, d.pageNumber, 4);
        return;
    case 269:
        addText(269, d.documentName);
        return;
    case 270:
        addText(270, d.imageDescription);
        return;
    case 271:
        addText(271, d.make);
        return;
    case 272:
        addText(272, d.model);
        return;
    case 285:
        addText(285, d.pageName);
        return;
    case 305:
        addText(305, d.software);
        return;
    case 306:
        addText(306, d.dateTime);
        return;
    case 315:
        addText(315, d.artist);
        return;
    case 316:
        addText(316, d.hostComputer);
        return;
    case 291:
        addTables(291, &d.grayResponseCurve, 1);
        return;
    case 301:
        addTables(301, d.colorResponseCurve.data(), 3);
        return;
    case 320:
        addTables(320, d.colorMap.data(), 3);
        return;
    case 34361: {
        uint8_t packed[kMMHeaderWrittenSize] = {};
        // A header of any other size is not packed, and the entry then carries zeros at its usual
        // length.
        if (d.mmHeader.size() == kMMHeaderSize)
            packMMHeader(d.mmHeader.data(), packed);
        addBytes(34361, packed, sizeof packed);
        return;
    }
    case 34362:
        addBytes(34362, d.mmStamp.data(), d.mmStamp.size());
        return;
    case 34363:
        addBytes(34363, d.mmExtra.data(), d.mmExtra.size());
        return;
    case 34386:
        addBytes(34386, d.mmUserDefinedBlock.data(), d.mmUserDefinedBlock.size());
        return;
    case 254:
        addLong(254, d.subfileType);
        return;
    case 292:
        addLong(292, d.group3Options);
        return;
    case 293:
        addLong(293, d.group4Options);
        return;
    case 326:
        addLong(326, d.badFaxLines);
        return;
    case 328:
        addLong(328, d.consecutiveBadFaxLines);
        return;
    default:
        break;
    }
    uint16_t v = 0;
    switch (f.tag) {
    case 259:
        v = d.compression;
        break;
    case 262:
        v = d.photometric;
        break;
    case 263:
        v = d.threshholding;
        break;
    case 266:
        v = d.fillOrder;
        break;
    case 274:
        v = d.orientation;
        break;
    case 277:
        v = d.samplesPerPixel;
        break;
    case 284:
        v = d.planarConfig;
        break;
    case 290:
        v = d.grayResponseUnit;
        break;
    case 296:
        v = d.resolutionUnit;
        break;
    case 300:
        v = d.colorResponseUnit;
        break;
    case 317:
        v = d.predictor;
        break;
    case 327:
        v = d.cleanFaxData;
        break;
    case 339:
        v = d.sampleFormat;
        break;
    case 32995:
        v = d.matteing;
        break;
    default:
        return;
    }
    addShort(f.tag, v);
}

// The offset of the directory whose next field is 0, following the chain
// from the header; 0 when the chain is broken or loops.
bool lastDirectory(TifHandle& h, uint64_t& nextFieldAt) {
    uint32_t at = h.firstDirectoryOffset;
    std::set<uint32_t> seen;
    for (;;) {
        // An offset met twice means the links form a circle, which would otherwise keep this loop
        // running for good.
        if (!seen.insert(at).second)
            return false;
        uint16_t count;
        if (!h.io->readExact(at, &count, 2))
            return false;
        // The link follows the 2-byte count and the 12-byte entries: a directory at 8 with 10
        // entries has it at 8 + 2 + 120 = 130.
        const uint64_t field = uint64_t{at} + 2 + 12ull * count;
        uint32_t next;
        if (!h.io->readExact(field, &next, 4))
            return false;
        if (next == 0) {
            nextFieldAt = field;
            return true;
        }
        at = next;
    }
}

} // namespace

// Gives 1 once the directory is on disk, or at once when mode is 0, and 0 on failure. The strip
// tables go out as they stand at this moment, so a caller that writes the strips afterwards has to
// call TIFRewriteStripTables.
int TIFWriteDirectory(TifHandle& h) {
    if (h.mode == 0)
        return 1;
    // Flushed first, while the raw buffer and the codec's state still exist and before the end of
    // the file is measured for the new directory.
    if ((h.flags & kTifWritingStarted) && h.currentStrip != kTifUnset && !TIFFlushStrip(h))
        return 0;
    if (h.hooks.cleanup)
        h.hooks.cleanup(h);
    h.raw.clear();
    h.raw.shrink_to_fit();
    h.rawCount = 0;
    h.rawPosition = 0;
    // With strip and row unset, nothing of the previous plane is taken for pending data when the
    // next one starts.
    h.currentStrip = kTifUnset;
    h.currentRow = kTifUnset;
    h.flags &= static_cast<uint16_t>(~(kTifBuffersReady | kTifWritingStarted));

    uint32_t count = 0;
    // Bits up to kFieldPosition stand for two tags each, the pairs that Emitter::field writes
    // together. This count decides how much room is kept free in front of the out-of-line values.
    for (uint16_t bit = 0; bit < 96; ++bit)
        if (TIFFieldIsSet(h, bit))
            count += bit <= kFieldPosition ? 2 : 1;

    const uint64_t end = h.io->size();
    // Directories start at even offsets too: a file of 101 bytes puts this one at 102, a file of
    // 100 bytes at 100.
    const uint64_t dirOffset = (end + 1) & ~uint64_t{1};
    // The entry count, 12 bytes an entry and the next link: 15 entries take 2 + 180 + 4 = 186
    // bytes.
    const uint64_t dirBytes = 2 + 12ull * count + 4;
    if (dirOffset + dirBytes > kMaxOffset)
        return 0;
    // The file has no directory yet, so the link to this one belongs in the header, at byte 4.
    if (h.firstDirectoryOffset == 0) {
        const uint32_t first = static_cast<uint32_t>(dirOffset);
        if (!h.io->writeAt(4, &first, 4))
            return 0;
        h.firstDirectoryOffset = first;
    } else {
        // The link position remembered from the last directory written saves walking the chain.
        // When it is 0 the chain is followed from the header instead.
        uint64_t nextField = h.lastNextField;
        const uint32_t value = static_cast<uint32_t>(dirOffset);
        if ((nextField == 0 && !lastDirectory(h, nextField)) ||
            !h.io->writeAt(nextField, &value, 4))
            return 0;
    }
    // Values start right behind the reserved block, on an even offset. With the directory at 102
    // and 15 entries that is 288.
    h.outOfLinePosition = (dirOffset + 12ull * count + 6 + 1) & ~uint64_t{1};

    Emitter em{h, {}};
    // Rows of the table that share a bit are emitted once, by the first of them, which must
    // therefore be the tag that field() has a case for. Entries come out in table order, so the
    // ascending order TIFF asks for rests on the table being sorted by tag.
    std::set<uint16_t> written;
    for (const TifField& f : TIF_FIELD_TABLE()) {
        if (f.bit == kFieldIgnored || !TIFFieldIsSet(h, f.bit) || !written.insert(f.bit).second)
            continue;
        em.field(f);
        if (!em.ok)
            return 0;
    }
    // Zero-filled, so the four bytes behind the last entry read as a next link of 0, the end of
    // the chain.
    std::vector<uint8_t> bytes(dirBytes, 0);
    const auto n = static_cast<uint16_t>(em.entries.size());
    std::memcpy(bytes.data(), &n, 2);
    for (size_t i = 0; i < em.entries.size(); ++i) {
        const TifEntry& e = em.entries[i];
        // Each entry is tag at 0, type at 2, count at 4 and value at 8. The second one starts at
        // byte 14.
        uint8_t* p = bytes.data() + 2 + 12 * i;
        std::memcpy(p, &e.tag, 2);
        std::memcpy(p + 2, &e.type, 2);
        std::memcpy(p + 4, &e.count, 4);
        std::memcpy(p + 8, &e.value, 4);
    }
    // The entry count was taken from the presence set; write what was
    // emitted, with the next link right after it.
    bytes.resize(2 + 12 * em.entries.size() + 4);
    if (!h.io->writeAt(dirOffset, bytes.data(), bytes.size()))
        return 0;
    // Kept for TIFRewriteStripTables, which finds the tables through this offset; the line after
    // it keeps the link's position for the directory that follows.
    h.currentDirectoryOffset = static_cast<uint32_t>(dirOffset);
    h.lastNextField = dirOffset + bytes.size() - 4;
    h.flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
    return 1;
}

// Needs a directory already written through TIFWriteDirectory. The entries are read back from disk
// to learn where the tables lie, and since the tables keep their length, nothing else in the file
// moves. Gives 0 when a flush, read or write fails.
int TIFRewriteStripTables(TifHandle& h) {
    // The last strip has to reach the disk first, or its table entries would not be final.
    if ((h.flags & kTifWritingStarted) && h.currentStrip != kTifUnset) {
        if (!TIFFlushStrip(h))
            return 0;
        // The plane's last strip is complete: nothing is pending any more.
        h.currentStrip = kTifUnset;
    }
    const uint64_t at = h.currentDirectoryOffset;
    uint16_t count;
    // Offset 0 is where the file header lies, so it can stand for "no directory written".
    if (at == 0 || !h.io->readExact(at, &count, 2))
        return 0;
    std::vector<uint8_t> entries(12ull * count);
    if (!h.io->readExact(at + 2, entries.data(), entries.size()))
        return 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t* p = entries.data() + 12 * i;
        TifEntry e;
        // The type is not loaded, because addStrips writes both tables as LONG. Its bytes stay
        // untouched in p and go back with the entry.
        std::memcpy(&e.tag, p, 2);
        std::memcpy(&e.count, p + 4, 4);
        std::memcpy(&e.value, p + 8, 4);
        if (e.tag != 273 && e.tag != 279)
            continue;
        const std::vector<uint32_t>& a = e.tag == 273 ? h.dir.stripOffsets : h.dir.stripByteCounts;
        // Sized by the count on disk, so the write cannot run past the room reserved: missing
        // strips become 0 and surplus ones are left out.
        std::vector<uint32_t> v(e.count, 0);
        std::copy_n(a.begin(), std::min<size_t>(e.count, a.size()), v.begin());
        // A single LONG lives in the entry itself, so the entry is rewritten. From two values on,
        // the field is the table's offset: 5 strips mean 20 bytes written at e.value.
        if (e.count < 2) {
            e.value = v.empty() ? 0 : v[0];
            std::memcpy(p + 8, &e.value, 4);
            if (!h.io->writeAt(at + 2 + 12ull * i, p, 12))
                return 0;
        } else if (!h.io->writeAt(e.value, v.data(), v.size() * 4)) {
            return 0;
        }
    }
    return 1;
}

} // namespace imgio
