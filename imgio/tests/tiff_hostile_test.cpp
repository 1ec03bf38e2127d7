// Broken and hostile files: cut short, offsets past the end, counts of
// 0xFFFFFFFF, chains that loop. Each either opens and reads what it can or
// is refused with a TIFF code; the sanitizers watch every read.
#include "last_error.h"
#include "tiff_engine.h"
#include "tiff_test_data.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tiff_hostile_test {

using namespace imgio;

// The tests below read the header, entry count and entries of these files without checking bounds,
// so any file added here must be a well-formed classic TIFF with 32-bit offsets and 12-byte
// entries.
const char* const kFiles[] = {
    "libtiff/test_two_ifds.tif",
    "pillow/multipage.tiff",
    "image-rs/hpredict.tiff",
    "image-rs/hpredict_packbits.tiff",
    "pillow/16bit.MM.cropped.tif",
    "libtiff/palette-1c-4b.tiff",
    "libtiff/minisblack-2c-8b-alpha.tiff",
};

// Opens the bytes and reads every row of every directory; the code of a
// refusal, 0 when the file opened.
int32_t readEverything(const std::string& bytes) {
    resetLastError();
    TifHandle* h =
        TIFOpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "hostile.tif");
    if (!h)
        return lastErrorCode();
    // The cap bounds the work should a chain never end.
    for (int d = 0; d < 64; ++d) {
        const TifDirectory& dir = h->dir;
        // With planar configuration 2 each sample has its own plane, and rows must be read once
        // per plane.
        const uint32_t planes = dir.planarConfig == 2 ? dir.samplesPerPixel : 1;
        // A damaged file may claim any size. Without these limits one bad width or length could
        // ask for gigabytes or loop for minutes.
        if (h->rowSize > 0 && h->rowSize < (1 << 20) && dir.imageLength < 100000) {
            // Exactly one row long and on the heap, so the address sanitizer sees a write even one
            // byte past it. Rows that fail are ignored: only stray accesses matter here.
            std::vector<uint8_t> row(static_cast<size_t>(h->rowSize));
            for (uint32_t s = 0; s < planes; ++s)
                for (uint32_t r = 0; r < dir.imageLength; ++r)
                    TIFReadRow(*h, row.data(), r, s);
        }
        if (!TIFReadDirectory(*h))
            break;
    }
    TIFClose(h);
    return 0;
}

void expectClearOutcome(const std::string& bytes, const std::string& what) {
    const int32_t code = readEverything(bytes);
    EXPECT_TRUE(code == 0 || code == 0x602 || code == 0x604) << what << ": " << std::hex << code;
}

// memcpy, since the offset may be odd. The swap assumes a little-endian machine: 00 2A loads as
// 0x2A00 and becomes 0x002A.
uint16_t get16(const std::string& b, size_t at, bool big) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return big ? __builtin_bswap16(v) : v;
}

uint32_t get32(const std::string& b, size_t at, bool big) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return big ? __builtin_bswap32(v) : v;
}

void put32(std::string& b, size_t at, uint32_t v, bool big) {
    if (big)
        v = __builtin_bswap32(v);
    std::memcpy(b.data() + at, &v, 4);
}

TEST(TiffHostile, CutAtEveryEighth) {
    for (const char* f : kFiles) {
        const std::string bytes = testsupport::readFile(tiffTestData(f));
        // Multiplying before dividing keeps the cuts even: 100 bytes at k = 3 leave 37. The first
        // cut, k = 0, is an empty file.
        for (size_t k = 0; k < 8; ++k)
            expectClearOutcome(bytes.substr(0, bytes.size() * k / 8),
                               std::string(f) + " cut at " + std::to_string(k) + "/8");
    }
}

TEST(TiffHostile, EntryCountsAndOffsetsOutOfRange) {
    for (const char* f : kFiles) {
        const std::string bytes = testsupport::readFile(tiffTestData(f));
        const bool big = bytes[0] == 'M';
        const uint32_t ifd = get32(bytes, 4, big);
        const uint16_t n = get16(bytes, ifd, big);
        for (uint16_t i = 0; i < n; ++i) {
            // A two-byte count comes before the entries. Within one, the tag is at 0, the type at
            // 2, the count at 4 and the value or offset at 8.
            const size_t entry = ifd + 2 + 12u * i;
            const std::string tag = std::to_string(get16(bytes, entry, big));
            // The first two overflow 32-bit or signed arithmetic once multiplied by a type size;
            // the file's size is the first offset past its end.
            for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, static_cast<uint32_t>(bytes.size())}) {
                std::string count = bytes;
                put32(count, entry + 4, value, big);
                expectClearOutcome(count, std::string(f) + " count of tag " + tag);
                std::string offset = bytes;
                // Where the data fits in four bytes this replaces the value itself, not an offset.
                put32(offset, entry + 8, value, big);
                expectClearOutcome(offset, std::string(f) + " value of tag " + tag);
            }
        }
    }
}

TEST(TiffHostile, DirectoryChainsThatLoop) {
    for (const char* f : kFiles) {
        std::string bytes = testsupport::readFile(tiffTestData(f));
        const bool big = bytes[0] == 'M';
        const uint32_t first = get32(bytes, 4, big);
        // The link follows the last entry: a directory at 8 with 10 entries has it at 8 + 2 + 120
        // = 130.
        const size_t next = first + 2 + 12u * get16(bytes, first, big);
        // Back to itself, into the file header, and so near 2^32 that adding an entry table's size
        // in 32 bits wraps round.
        for (uint32_t target : {first, 4u, 0xFFFFFFF0u}) {
            std::string loop = bytes;
            put32(loop, next, target, big);
            expectClearOutcome(loop, std::string(f) + " next -> " + std::to_string(target));
        }
        // A chain that loops through several directories ends once each
        // has been read.
        TifHandle* h =
            TIFOpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "h.tif");
        ASSERT_NE(h, nullptr);
        // Starts at 1 because opening has already read the first directory. The cap turns an
        // endless chain into a failed check instead of a hang.
        int n = 1;
        while (TIFReadDirectory(*h) && n < 1000)
            ++n;
        EXPECT_LT(n, 1000);
        TIFClose(h);
    }
}

} // namespace tiff_hostile_test
