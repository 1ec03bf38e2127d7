// The private tags of MetaMorph stacks and the reading of their planes.
#include "stk_layout.h"

#include "read_bound.h"

#include <algorithm>
#include <cstring>

namespace imgio {
namespace {

// Whether `count` 32-bit words at the offset lie wholly inside the file;
// asked before a block for them is allocated.
bool stkWordsInFile(TifHandle& h, uint64_t offset, uint64_t count) {
    const uint64_t size = TIFFileSize(h);
    // Dividing the space left, instead of multiplying count by 4, keeps a huge count from
    // overflowing, and the first test keeps size - offset from wrapping. In a file of 100 bytes, 5
    // words fit at offset 80 and 6 do not.
    return offset <= size && count <= (size - offset) / 4;
}

// 32-bit words of the file at an offset, in the handle's byte order; false
// when they do not lie wholly inside the file.
bool stkReadWords(TifHandle& h, uint64_t offset, uint32_t* words, size_t count) {
    if (!stkWordsInFile(h, offset, count))
        return false;
    const uint64_t bytes = uint64_t{count} * 4;
    if (count == 0)
        return true;
    if (!h.io->readExact(offset, words, static_cast<size_t>(bytes)))
        return false;
    if (h.flags & kTifSwapBytes)
        TIFSwapArray32(words, count);
    return true;
}

// Each rational is two words, numerator first. `out` is changed only after the whole read has
// succeeded.
bool stkReadRationals(TifHandle& h, uint64_t offset, uint32_t count,
                      std::vector<StkRational>& out) {
    // The product is taken in 64 bits: a count of 0x80000000 doubled in 32 bits would wrap to 0
    // and pass the test.
    if (!stkWordsInFile(h, offset, uint64_t{count} * 2))
        return false;
    std::vector<uint32_t> words(size_t{count} * 2);
    if (!stkReadWords(h, offset, words.data(), words.size()))
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = {words[2 * i], words[2 * i + 1]};
    return true;
}

// The settings pairs: the value of id k goes to slot k; ids above the
// last slot are skipped. `set` marks the slots a pair named.
bool stkReadSettings(TifHandle& h, uint64_t offset, uint32_t pairs, StkTags& tags,
                     std::array<bool, kStkSettingSlots>& set) {
    if (!stkWordsInFile(h, offset, uint64_t{pairs} * 2))
        return false;
    std::vector<uint32_t> words(size_t{pairs} * 2);
    // All pairs are read before any is stored, so a failed read leaves the settings and the marks
    // untouched.
    if (!stkReadWords(h, offset, words.data(), words.size()))
        return false;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t id = words[2 * i];
        if (id >= kStkSettingSlots)
            continue;
        // When an id occurs twice, the later pair wins.
        tags.settings[id] = words[2 * i + 1];
        set[id] = true;
    }
    return true;
}

// A record is six words, the first two forming a rational, so record 3 starts at word 18.
bool stkReadPlaneRecords(TifHandle& h, uint64_t offset, uint32_t count,
                         std::vector<StkPlaneRecord>& out) {
    if (!stkWordsInFile(h, offset, uint64_t{count} * 6))
        return false;
    std::vector<uint32_t> words(size_t{count} * 6);
    if (!stkReadWords(h, offset, words.data(), words.size()))
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* w = words.data() + size_t{i} * 6;
        // The values are matched to the members of StkPlaneRecord by position, so the order of the
        // members there must stay in step with this line.
        out[i] = {{w[0], w[1]}, w[2], w[3], w[4], w[5]};
    }
    return true;
}

} // namespace

// Plane records outrank z steps. readStkTags sets either flag only for a count above zero, so the
// result is at least 1 for the tags it returns.
uint32_t StkTags::planeCount() const {
    if (hasPlaneRecords)
        return static_cast<uint32_t>(planeRecords.size());
    if (hasZSteps)
        return static_cast<uint32_t>(zSteps.size());
    return 1;
}

// Walks the raw directory entries, because the settings tag changes its meaning with its type: as
// LONG it holds id and value pairs, as RATIONAL the z steps. An unreadable directory gives default
// tags, and an unreadable entry ends the walk but keeps what was found before it. For each kind
// the first entry that reads successfully counts; after a failed one, a later entry can still
// supply the data.
StkTags readStkTags(TifHandle& h) {
    StkTags tags;
    std::array<bool, kStkSettingSlots> set{};
    const bool swap = (h.flags & kTifSwapBytes) != 0;
    uint16_t entries = 0;
    if (!h.io->readExact(h.currentDirectoryOffset, &entries, 2))
        return tags;
    if (swap)
        TIFSwap16(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t e[12];
        // Entries are 12 bytes each and follow the 2-byte count, so entry 3 starts 38 bytes into
        // the directory.
        if (!h.io->readExact(h.currentDirectoryOffset + 2 + 12ull * i, e, 12))
            break;
        uint16_t tag, type;
        uint32_t count, offset;
        std::memcpy(&tag, e, 2);
        std::memcpy(&type, e + 2, 2);
        std::memcpy(&count, e + 4, 4);
        std::memcpy(&offset, e + 8, 4);
        if (swap) {
            TIFSwap16(tag);
            TIFSwap16(type);
            TIFSwap32(count);
            TIFSwap32(offset);
        }
        // The count here is one of pairs: 10 means 20 words, or 80 bytes, at the offset. The last
        // field of the entry is taken as an offset even for a count of 1.
        if (tag == kStkSettingsTag && type == kTifLong && !tags.hasSettings)
            tags.hasSettings = stkReadSettings(h, offset, count, tags, set);
        else if (tag == kStkSettingsTag && type == kTifRational && !tags.hasZSteps)
            tags.hasZSteps = count > 0 && stkReadRationals(h, offset, count, tags.zSteps);
        else if (tag == kStkPlaneRecordsTag && type == kTifRational && !tags.hasPlaneRecords)
            tags.hasPlaneRecords =
                count > 0 && stkReadPlaneRecords(h, offset, count, tags.planeRecords);
    }
    if (tags.hasPlaneRecords) {
        // The stack counts as a time series when no plane has a z distance and at least two
        // neighbours differ in creation time. Distances 0, 0, 0 with times 0, 50, 100 qualify; a
        // single plane never does.
        bool allFlat = true, timesDiffer = false;
        for (size_t p = 0; p < tags.planeRecords.size(); ++p) {
            allFlat = allFlat && tags.planeRecords[p].zDistance.value() == 0.0;
            timesDiffer = timesDiffer || (p > 0 && tags.planeRecords[p].creationTimeMs !=
                                                       tags.planeRecords[p - 1].creationTimeMs);
        }
        tags.timeBased = allFlat && timesDiffer;
        // Only the plane records give the plane count and the z step.
        tags.hasZSteps = false;
        tags.zSteps.clear();
    }
    // A slot that no pair named holds no offset: nothing is read for it.
    for (int slot : {kStkXCalibration, kStkYCalibration, kStkAbsoluteZ})
        if (!set[slot])
            tags.settings[slot] = 0;
    // This slot holds a file offset, not the value: the rational lies there as two words. If they
    // cannot be read, absoluteZ keeps its default.
    if (tags.hasSettings && set[kStkAbsoluteZ]) {
        uint32_t w[2];
        if (stkReadWords(h, tags.settings[kStkAbsoluteZ], w, 2))
            tags.absoluteZ = {w[0], w[1]};
    }
    return tags;
}

// Gives each plane its position from the best source at hand: creation time for a time series,
// then the settings with one constant step, then the running sum of the z steps, and at last the
// plane's number.
std::vector<double> stkPlanePositions(const StkTags& tags, uint32_t planes) {
    std::vector<double> z(planes);
    // The first record's distance serves as the step of the whole stack. Indexing it is valid
    // because the flag implies at least one record.
    const double step = tags.hasPlaneRecords ? tags.planeRecords[0].zDistance.value() : 0.0;
    // Signed, so that planes before the reference plane get a negative distance instead of
    // wrapping. With reference 2, step 0.5 and an absolute z of 20/2, plane 0 lies at 9.0 and
    // plane 3 at 10.5.
    const int64_t reference = tags.settings[kStkReferencePlane];
    double previous = 0.0;
    for (uint32_t p = 0; p < planes; ++p) {
        if (tags.timeBased && p < tags.planeRecords.size()) {
            z[p] = tags.planeRecords[p].creationTimeMs;
        } else if (tags.hasSettings) {
            // A zero denominator means there is no usable absolute z, and the plane's number is
            // used instead.
            const StkRational& a = tags.absoluteZ;
            z[p] = a.denominator ? static_cast<double>(static_cast<int64_t>(p) - reference) * step +
                                       static_cast<double>(a.numerator / a.denominator)
                                 : p;
        } else if (tags.hasZSteps) {
            // Steps of 2, 2 and 3 give positions 2, 4 and 7, so the first plane already includes
            // its own step. Planes beyond the list repeat the last position.
            previous += p < tags.zSteps.size() ? tags.zSteps[p].value() : 0.0;
            z[p] = previous;
        } else {
            z[p] = p;
        }
    }
    return z;
}

StkPlaneLayout stkPlaneLayout(const TifDirectory& dir, uint32_t bytesPerPixel, bool reverseColour) {
    StkPlaneLayout l;
    l.width = dir.imageWidth;
    l.height = dir.imageLength;
    l.bytesPerPixel = bytesPerPixel;
    l.reverseColour = reverseColour;
    // Zero, or more rows than the image has, means that one strip holds the whole plane. The limit
    // also bounds the buffer that readStkPlane sizes from this value.
    l.rowsPerStrip =
        dir.rowsPerStrip == 0 || dir.rowsPerStrip > l.height ? l.height : dir.rowsPerStrip;
    // Limited to the shorter of the two arrays, so that a strip number below this indexes both of
    // them.
    l.strips = std::min<uint32_t>(
        dir.numberOfStrips,
        static_cast<uint32_t>(std::min(dir.stripOffsets.size(), dir.stripByteCounts.size())));
    // The sum is the distance in the file from one plane to the next, as stkPlanesInFile uses it.
    for (uint32_t s = 0; s < l.strips; ++s)
        l.fileBytesPerPlane += dir.stripByteCounts[s];
    l.firstOffset = dir.stripOffsets.empty() ? 0 : dir.stripOffsets[0];
    return l;
}

bool stkDataFits(const StkPlaneLayout& layout, uint64_t fileSize) {
    return plainDataFits(fileSize, layout.firstOffset,
                         uint64_t{layout.width} * layout.bytesPerPixel);
}

uint32_t stkPlanesInFile(const StkPlaneLayout& layout, uint32_t count, uint64_t fileSize) {
    // Also keeps the division below from dividing by zero and its subtraction from wrapping.
    if (count <= 1 || layout.fileBytesPerPlane == 0 || layout.firstOffset >= fileSize)
        return 1;
    // Rounded up, so a plane that only begins in the file counts too. With the first offset at 8,
    // planes of 1000 bytes and a file of 2508, this is 2499 / 1000 + 1 = 3, the third plane being
    // half there.
    const uint64_t starts = (fileSize - layout.firstOffset - 1) / layout.fileBytesPerPlane + 1;
    return static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(count, starts)));
}

// Reads one plane strip by strip from `position`, which moves on past each strip, so planes are
// read in file order with the same variable. The strips are taken to lie without gaps, with the
// byte counts of the directory serving for every plane. The layout must come from that same
// directory, since its strip count bounds the index. Rows that no strip covers are left as they
// were in the leaf.
void readStkPlane(TifHandle& h, const StkPlaneLayout& layout, uint64_t& position, uint8_t* leaf,
                  std::vector<uint8_t>& buffer) {
    const size_t rowBytes = size_t{layout.width} * layout.bytesPerPixel;
    buffer.resize(rowBytes * layout.rowsPerStrip);
    uint32_t row = 0;
    for (uint32_t s = 0; s < layout.strips && row < layout.height; ++s) {
        const uint32_t count = h.dir.stripByteCounts[s];
        // A strip longer than its rows need is read only as far as the buffer reaches, while
        // `position` still advances by the full count.
        const size_t n = std::min<size_t>(count, buffer.size());
        const int64_t got = h.io->readAt(position, buffer.data(), n);
        const size_t have = got > 0 ? static_cast<size_t>(got) : 0;
        // Clears what a short or failed read did not fill; otherwise rows of the strip before
        // would show up again.
        std::memset(buffer.data() + have, 0, buffer.size() - have);
        position += count;
        // The last strip may hold fewer rows: a height of 100 with 32 rows per strip gives 32, 32,
        // 32 and 4.
        for (uint32_t r = 0; r < layout.rowsPerStrip && row < layout.height; ++r, ++row) {
            const uint8_t* from = buffer.data() + size_t{r} * rowBytes;
            uint8_t* to = leaf + size_t{row} * rowBytes;
            if (!layout.reverseColour) {
                std::memcpy(to, from, rowBytes);
                continue;
            }
            // Swaps the first and third byte of each pixel, so reverseColour requires three bytes
            // per pixel.
            for (uint32_t x = 0; x < layout.width; ++x) {
                to[3 * x] = from[3 * x + 2];
                to[3 * x + 1] = from[3 * x + 1];
                to[3 * x + 2] = from[3 * x];
            }
        }
    }
}

} // namespace imgio
