// The LSM file walk: directories, tag values, the information block and
// its channel colours and names, scan information and time stamps.
#include "lsm_layout.h"

#include "read_bound.h"

#include "imagestore/imagestore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace imgio {
namespace {

// Bytes at an offset, fewer (or none) past the end of the file.
size_t lsmReadSome(TifIo& io, uint64_t offset, void* buffer, size_t n) {
    // An empty request also covers buffers whose data pointer may be null.
    if (n == 0)
        return 0;
    // A failed read counts as no bytes, so callers need to handle just one case, a short result.
    const int64_t got = io.readAt(offset, buffer, n);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// The bytes are taken in memory order, which suits the little-endian files lsmReadDirectories
// accepts on a little-endian machine.
bool lsmReadU32(TifIo& io, uint64_t offset, uint32_t& v) {
    return io.readExact(offset, &v, 4);
}

// Values of 1- and 2-byte types are taken at their size, every other type
// (unknown ones too) as 32-bit values.
uint32_t lsmValueSize(uint16_t type) {
    // A 2-byte type gives 2, while an 8-byte type gives 4, so its values are read as 32-bit
    // pieces.
    const uint32_t size = type == 0 ? 0 : tifTypeSize(type);
    return size == 1 || size == 2 ? size : 4;
}

// Copies with memcpy because `p` may be unaligned. Sizes other than 1 and 2 read four bytes, so
// the caller must have them there.
uint32_t lsmValueAt(const uint8_t* p, uint32_t size) {
    if (size == 1)
        return p[0];
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The text of a block, up to its first zero.
std::string lsmText(const std::vector<uint8_t>& data) {
    const auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
}

} // namespace

const TifEntry* LsmDirectory::find(uint16_t tag) const {
    // If a tag occurs twice, the first entry wins.
    for (const TifEntry& e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

bool lsmReadDirectories(TifIo& io, std::vector<LsmDirectory>& out) {
    out.clear();
    uint8_t header[8];
    // Accepts the little-endian TIFF signature, "II" followed by 42. Big-endian files and other
    // version numbers are refused.
    if (!io.readExact(0, header, 8) || header[0] != 0x49 || header[1] != 0x49 ||
        header[2] != 0x2A || header[3] != 0x00)
        return false;
    uint32_t next;
    std::memcpy(&next, header + 4, 4);
    std::set<uint32_t> visited;
    // A chain ends at offset 0 or at an offset already seen, so directories that point back to
    // each other cannot loop for ever; those read so far are kept.
    while (next != 0 && visited.insert(next).second) {
        LsmDirectory dir;
        // Saved first because the call below replaces `next` with the offset of the following
        // directory.
        dir.offset = next;
        if (tifReadEntries(io, next, false, dir.entries, next) != TifEntriesRead::Whole)
            return false;
        out.push_back(std::move(dir));
    }
    return !out.empty();
}

std::vector<uint32_t> lsmTagValues(TifIo& io, const LsmDirectory& dir, uint16_t tag,
                                   uint32_t limit) {
    const TifEntry* e = dir.find(tag);
    if (!e)
        return {};
    const uint32_t size = lsmValueSize(e->type);
    // A count of 0 is read as 1. `limit` bounds the list and so the allocation below, whatever
    // count the file states.
    const uint32_t n = std::min(std::max(e->count, 1u), limit);
    std::vector<uint32_t> values;
    // TIFF keeps values in the entry itself when they fit in four bytes. Two 16-bit values (2 x 2
    // = 4) are inline, three (6) are not, and then the field holds their file offset.
    if (uint64_t{e->count} * size <= 4) {
        uint8_t field[4];
        std::memcpy(field, &e->value, 4);
        for (uint32_t i = 0; i < n && (i + 1) * size <= 4; ++i)
            values.push_back(lsmValueAt(field + i * size, size));
        return values;
    }
    std::vector<uint8_t> bytes(size_t{n} * size);
    const size_t got = lsmReadSome(io, e->value, bytes.data(), bytes.size());
    // After a short read the whole values are kept and a partial last one is dropped, so the list
    // can be shorter than the count.
    for (size_t i = 0; (i + 1) * size <= got; ++i)
        values.push_back(lsmValueAt(bytes.data() + i * size, size));
    return values;
}

// `absent` stands in both for a missing tag and for values that could not be read.
uint32_t lsmTagValue(TifIo& io, const LsmDirectory& dir, uint16_t tag, uint32_t absent) {
    const std::vector<uint32_t> v = lsmTagValues(io, dir, tag, 1);
    return v.empty() ? absent : v[0];
}

uint32_t lsmBitsPerSample(TifIo& io, const LsmDirectory& dir) {
    const TifEntry* e = dir.find(258);
    if (!e)
        return 0;
    // Two equal sizes in the value field are inline values; anything else
    // there is the offset of the pair.
    const uint32_t low = e->value & 0xFFFF;
    // A field of 0x00100010 has low = 16 and matches its doubled form, so it is read as 16 bits
    // inline. A field of 0x000001F4 does not match 0x01F401F4 and is followed as offset 500, where
    // the first of the pair is read.
    if (e->type != 3 || e->count != 2 || e->value == (low | low << 16))
        return lsmTagValue(io, dir, 258, 0);
    uint16_t atOffset;
    return io.readExact(e->value, &atOffset, 2) ? atOffset : 0;
}

LsmInfo lsmReadInfo(TifIo& io, const LsmDirectory& first) {
    LsmInfo info;
    const TifEntry* e = first.find(kLsmInfoTag);
    if (!e)
        return info;
    // Zeroed so that a block cut short by the end of the file leaves its missing fields at 0. For
    // the three block offsets below, 0 makes the functions that follow them return without
    // reading.
    uint8_t raw[kLsmInfoSize] = {};
    lsmReadSome(io, e->value, raw, sizeof raw);
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, raw + at, 4);
        return v;
    };
    auto f64 = [&](size_t at) {
        double v;
        std::memcpy(&v, raw + at, 8);
        return v;
    };
    info.sizeX = i32(8);
    info.sizeY = i32(12);
    info.sizeZ = i32(16);
    info.channels = i32(20);
    info.times = i32(24);
    info.dataType = i32(28);
    info.voxelX = f64(40);
    info.voxelY = f64(48);
    info.voxelZ = f64(56);
    // Offsets are unsigned in use: the cast brings back values above 0x7FFFFFFF that i32 returned
    // as negative.
    info.colourBlock = static_cast<uint32_t>(i32(108));
    info.scanInfo = static_cast<uint32_t>(i32(124));
    info.timeStamps = static_cast<uint32_t>(i32(132));
    return info;
}

// The block opens with five words, of which the second and third count the colours and names, and
// the last two give their places relative to the block. A failed read ends its list and keeps the
// entries already added.
void lsmReadNamesAndColours(TifIo& io, uint32_t block, uint32_t maxColours, LsmChannels& out) {
    uint32_t head[5];
    if (block == 0 || !io.readExact(block, head, sizeof head))
        return;
    const uint32_t colours = head[1], names = head[2];
    const uint64_t coloursAt = uint64_t{block} + head[3];
    for (uint32_t i = 0; i < colours && i < maxColours; ++i) {
        uint8_t rgba[4];
        if (!io.readExact(coloursAt + 4ull * i, rgba, 4))
            break;
        out.colours.push_back({rgba[0], rgba[1], rgba[2]});
    }
    uint64_t at = uint64_t{block} + head[4];
    for (uint32_t i = 0; i < names && i < kLsmMaxChannels; ++i) {
        uint32_t length;
        if (!lsmReadU32(io, at, length) || length <= 1)
            break;
        char text[3] = {};
        // The length counts one byte beyond the text, and at most three characters are kept. A
        // length of 5 keeps 3 of its 4 characters.
        const uint32_t keep = std::min<uint32_t>(length - 1, 3);
        if (!io.readExact(at + 4, text, keep))
            break;
        // Three kept characters fill the array and leave no terminator, so the length must be
        // bounded.
        out.names.emplace_back(text, strnlen(text, keep));
        // Steps by the stored length, not the kept one, to land on the next name's length word.
        at += 4ull + length;
    }
}

// Walks the scan information as a flat run of entries, each a 12-byte head followed by its data,
// and tracks nesting by depth. Channels are matched by name, so `out.names` must be filled first
// by lsmReadNamesAndColours. A value found inside a channel is held until that channel closes,
// since the name may come before or after it.
void lsmReadWavelengths(TifIo& io, uint32_t scanInfo, LsmChannels& out) {
    constexpr uint32_t kOpenChannel = 0x70000000;
    constexpr uint32_t kWavelengthText = 0x70000010;
    constexpr uint32_t kChannelNameText = 0x70000014;
    constexpr uint32_t kClose = 0xFFFFFFFF;
    out.wavelengths.fill(0);
    if (scanInfo == 0)
        return;
    const uint64_t fileSize = io.size();
    std::array<bool, kLsmMaxChannels> stored{};
    bool inChannel = false;
    int32_t value = 0;
    int channel = -1;
    int depth = 0;
    uint64_t at = scanInfo;
    // Bounds the walk in a file whose entries never close.
    for (int n = 0; n < 65536; ++n) {
        uint32_t head[3];
        if (!io.readExact(at, head, sizeof head))
            break;
        const uint32_t code = head[0], size = head[2];
        if (code == kClose)
            --depth;
        if (code == 0)
            break;
        if (code == kOpenChannel) {
            inChannel = true;
            value = 0;
            channel = -1;
        } else if (inChannel && (code == kWavelengthText || code == kChannelNameText)) {
            // Checked before the allocation, so a huge stated size cannot ask for more memory than
            // the file has bytes left. The min keeps the subtraction from wrapping when the data
            // would start past the end.
            if (size > fileSize - std::min(fileSize, at + 12))
                break;
            std::vector<uint8_t> data(size);
            if (size > 0 && !io.readExact(at + 12, data.data(), size))
                break;
            const std::string text = lsmText(data);
            if (code == kWavelengthText) {
                char word[5];
                int number;
                // Needs a word and then a number: "LP 560" gives 560. Text of another form leaves
                // the value as it was. The width of 4 fits `word` with its terminator.
                if (std::sscanf(text.c_str(), "%4s %d", word, &number) == 2)
                    value = number;
            } else {
                const auto found = std::find(out.names.begin(), out.names.end(), text);
                if (found != out.names.end())
                    channel = static_cast<int>(found - out.names.begin());
            }
        } else if (code == kClose && inChannel) {
            inChannel = false;
            // The first channel to close under a name sets the wavelength; later ones with the
            // same name are ignored.
            if (channel >= 0 && !stored[channel]) {
                out.wavelengths[channel] = value;
                stored[channel] = true;
            }
        }
        // Codes whose low 28 bits are zero open a level: 0x70000000 does, 0x70000010 does not.
        if (code != kClose && (code & 0x0FFFFFFF) == 0)
            ++depth;
        at += 12ull + size;
        // The outermost level has closed, so what follows is not part of this block. A first entry
        // that opens no level ends the walk as well.
        if (depth <= 0)
            break;
    }
}

std::vector<double> lsmReadTimeStamps(TifIo& io, uint32_t block) {
    uint32_t size;
    int32_t count;
    // The size covers its own 8-byte head, so anything smaller is refused before 8 is subtracted
    // from it below.
    if (block == 0 || !lsmReadU32(io, block, size) || !io.readExact(block + 4ull, &count, 4) ||
        count <= 0 || size < 8)
        return {};
    const uint64_t fileSize = io.size();
    const uint64_t room = fileSize > block + 8ull ? (fileSize - block - 8) / 8 : 0;
    // The smallest of three limits wins. A size of 88 has room for (88 - 8) / 8 = 10 stamps, so a
    // count of 20 still yields 10, or fewer if the file ends sooner.
    const uint64_t n = std::min({uint64_t(count), uint64_t{(size - 8) / 8}, room});
    std::vector<double> stamps(static_cast<size_t>(n));
    if (n && !io.readExact(block + 8ull, stamps.data(), stamps.size() * 8))
        return {};
    return stamps;
}

LsmSamples lsmSampleLayout(uint32_t bitsPerSample, int32_t dataType) {
    // A bit depth of 0 is what lsmBitsPerSample returns when it finds none, and the data type
    // decides alone. Depths not listed yield a default LsmSamples.
    switch (bitsPerSample) {
    case 0:
        return dataType == 2 ? LsmSamples{MM_12_BIT_GREY, 2, 4095.0}
                             : LsmSamples{MM_8_BIT_GREY, 1, 255.0};
    case 8:
        return {MM_8_BIT_GREY, 1, 255.0};
    case 16:
        return dataType == 2 ? LsmSamples{MM_12_BIT_GREY, 2, 4095.0}
                             : LsmSamples{MM_16_BIT_GREY, 2, 65535.0};
    default:
        return {};
    }
}

// When the file ends early, the rest of the leaf keeps whatever it held before.
void lsmReadPlainPlane(TifIo& io, uint64_t offset, uint8_t* leaf, size_t planeBytes) {
    lsmReadSome(io, offset, leaf, planeBytes);
}

void lsmReadLzwPlane(TifIo& io, uint32_t offset, uint32_t byteCount, uint32_t width,
                     uint32_t height, uint32_t sampleBytes, bool undoDifferencing, uint8_t* leaf,
                     std::vector<uint8_t>& scratch) {
    const uint64_t fileSize = io.size();
    if (offset >= fileSize)
        return;
    // A strip's stated byte count may fall short: up to twice as much is
    // taken, but never past the end of the file.
    const uint64_t n = std::min<uint64_t>(uint64_t{byteCount} * 2, fileSize - offset);
    // The caller's vector is reused from plane to plane, which saves an allocation each time.
    scratch.resize(static_cast<size_t>(n));
    const size_t got = lsmReadSome(io, offset, scratch.data(), scratch.size());
    // Derived from the doubled byte count in bits, so 1000 bytes give 16000 - 11 = 15989. The test
    // keeps a count of 0 from wrapping round to a huge limit.
    const uint64_t bitLimit = uint64_t{byteCount} * 16 > 11 ? uint64_t{byteCount} * 16 - 11 : 0;
    const size_t planeBytes = size_t{width} * height * sampleBytes;
    lsmDecodeLzw(scratch.data(), got, bitLimit, leaf, planeBytes);
    // Works in place on the decoded samples, so it has to come after the decoder.
    if (undoDifferencing)
        lsmUndoDifferencing(leaf, width, height, sampleBytes);
}

bool lsmDataFits(TifIo& io, const LsmDirectory& first, uint64_t rowBytes, uint64_t planeBytes,
                 uint64_t imageBytes) {
    const uint64_t fileBytes = io.size();
    const std::vector<uint32_t> offsets = lsmTagValues(io, first, kLsmStripOffsetsTag, 1);
    if (offsets.empty())
        return false;
    // A missing compression tag counts as 1, uncompressed, and then the strip offset and row size
    // decide.
    if (lsmTagValue(io, first, kLsmCompressionTag, 1) == 1)
        return plainDataFits(fileBytes, offsets[0], rowBytes);
    const std::vector<uint32_t> counts = lsmTagValues(io, first, kLsmStripByteCountsTag, 1);
    // A strip that starts past the end of the file has no coded bytes, and one that runs over the
    // end counts up to it.
    const uint64_t coded = counts.empty() || offsets[0] >= fileBytes
                               ? 0
                               : std::min<uint64_t>(counts[0], fileBytes - offsets[0]);
    // Two tests: the first plane against its own coded bytes, and the whole image against the
    // whole file.
    return codedDataFits(planeBytes, coded, DataCoding::Lzw) &&
           codedDataFits(imageBytes, fileBytes, DataCoding::Lzw);
}

} // namespace imgio
