// Uncompressed rows read a strip at a time straight into a plane must be
// the rows TIFReadRow gives one by one: the same bytes, in host order, and
// the same row where a short strip or a short file ends the reading.
#include "tiff_engine.h"
#include "tiff_test_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tiff_plain_rows_test {

struct CloseHandle {
    void operator()(imgio::TifHandle* h) const { imgio::TIFClose(h); }
};
using HandlePtr = std::unique_ptr<imgio::TifHandle, CloseHandle>;

// A one-directory, uncompressed 16-bit grey file of `rows` rows of `width`
// samples in strips of `rowsPerStrip` rows, in either byte order. Sample
// values count up from 1. `countCut` is taken off the last strip's byte
// count, `fileCut` off the end of the file (the directory stays whole: it
// comes first). Strips follow each other in the file, `gap` bytes apart,
// the last first when `reversed`.
std::string plainTiff(bool bigEndian, uint32_t width, uint32_t rows, uint32_t rowsPerStrip,
                      uint32_t countCut, uint32_t fileCut, uint16_t fillOrder = 1, uint32_t gap = 0,
                      bool reversed = false) {
    std::string b;
    const auto put16 = [&](uint16_t v) {
        if (bigEndian)
            v = __builtin_bswap16(v);
        b.append(reinterpret_cast<const char*>(&v), 2);
    };
    const auto put32 = [&](uint32_t v) {
        if (bigEndian)
            v = __builtin_bswap32(v);
        b.append(reinterpret_cast<const char*>(&v), 4);
    };
    const uint32_t strips = (rows + rowsPerStrip - 1) / rowsPerStrip;
    const uint16_t entries = 10;
    const uint32_t ifd = 8;
    const uint32_t offsetsAt = ifd + 2 + 12u * entries + 4;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t dataAt = countsAt + 4 * strips;
    const uint32_t rowBytes = width * 2;
    b += bigEndian ? "MM" : "II";
    put16(42);
    put32(ifd);
    put16(entries);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(static_cast<uint16_t>(value));
            put16(0);
        } else {
            put32(value);
        }
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, rows);
    entry(258, 3, 1, 16);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(266, 3, 1, fillOrder);
    entry(273, 4, strips, offsetsAt);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, rowsPerStrip);
    entry(279, 4, strips, countsAt);
    put32(0);
    const uint32_t stride = rowsPerStrip * rowBytes + gap;
    const auto place = [&](uint32_t s) { return reversed ? strips - 1 - s : s; };
    for (uint32_t s = 0; s < strips; ++s)
        put32(dataAt + place(s) * stride);
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t stripRows = std::min(rowsPerStrip, rows - s * rowsPerStrip);
        put32(stripRows * rowBytes - (s + 1 == strips ? countCut : 0));
    }
    for (uint32_t at = 0; at < strips; ++at) {
        const uint32_t s = place(at);
        const uint32_t end = std::min(rows, (s + 1) * rowsPerStrip) * width;
        for (uint32_t i = s * rowsPerStrip * width; i < end; ++i)
            put16(static_cast<uint16_t>(i + 1 + (i << 9)));
        if (at + 1 < strips)
            b.resize(dataAt + (at + 1) * stride, '\x77');
    }
    b.erase(b.size() - fileCut);
    return b;
}

HandlePtr openBytes(const std::string& bytes) {
    return HandlePtr(imgio::TIFOpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), "plain.tif"));
}

// Rows first.. by TIFReadRow until one fails or count rows are read.
std::string rowByRow(imgio::TifHandle& h, uint32_t first, uint32_t count) {
    std::string out;
    std::string row(static_cast<size_t>(h.rowSize), '\0');
    for (uint32_t r = first; r < first + count; ++r) {
        if (!imgio::TIFReadRow(h, reinterpret_cast<uint8_t*>(row.data()), r, 0))
            break;
        out += row;
    }
    return out;
}

std::string plainRows(imgio::TifHandle& h, uint32_t first, uint32_t count) {
    std::string out(size_t{count} * static_cast<size_t>(h.rowSize), '\x55');
    const uint32_t got =
        imgio::TIFReadPlainRows(h, reinterpret_cast<uint8_t*>(out.data()), first, count);
    out.resize(size_t{got} * static_cast<size_t>(h.rowSize));
    return out;
}

struct PlainCase {
    const char* what;
    bool bigEndian;
    uint32_t rowsPerStrip;
    uint32_t countCut;
    uint32_t fileCut;
    uint16_t fillOrder;
    uint32_t first;
    uint32_t count;
    uint32_t rowsExpected;
    uint32_t gap = 0;
    bool reversed = false;
};

TEST(TiffPlainRows, MatchRowByRowReads) {
    // 7 rows of 5 samples (10 bytes a row).
    const PlainCase cases[] = {
        {"whole, little-endian", false, 3, 0, 0, 1, 0, 7, 7},
        {"whole, big-endian", true, 3, 0, 0, 1, 0, 7, 7},
        {"one strip", false, 7, 0, 0, 1, 0, 7, 7},
        {"a strip a row", true, 1, 0, 0, 1, 0, 7, 7},
        {"from inside a strip", true, 3, 0, 0, 1, 4, 3, 3},
        {"past the image's end", false, 3, 0, 0, 1, 5, 4, 2},
        {"last strip's count short by half a row", false, 3, 5, 0, 1, 0, 7, 6},
        {"file cut in the last row", true, 3, 0, 3, 1, 0, 7, 6},
        {"file cut into the second strip", false, 3, 0, 25, 1, 0, 7, 4},
        {"reversed fill order", false, 3, 0, 0, 2, 0, 7, 7},
        {"strips apart in the file", false, 3, 0, 0, 1, 0, 7, 7, 6},
        {"strips in reverse order", true, 2, 0, 0, 1, 1, 6, 6, 0, true},
        {"strips in reverse order, the last cut short", false, 3, 5, 0, 1, 0, 7, 6, 0, true},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = plainTiff(c.bigEndian, 5, 7, c.rowsPerStrip, c.countCut,
                                            c.fileCut, c.fillOrder, c.gap, c.reversed);
        const HandlePtr rows = openBytes(bytes);
        const HandlePtr plain = openBytes(bytes);
        ASSERT_NE(rows, nullptr);
        ASSERT_NE(plain, nullptr);
        ASSERT_TRUE(imgio::TIFRowsStoredPlain(*plain));
        const std::string expected = rowByRow(*rows, c.first, c.count);
        EXPECT_EQ(expected.size(), size_t{c.rowsExpected} * 10);
        EXPECT_TRUE(plainRows(*plain, c.first, c.count) == expected);
        // A row read afterwards loads its strip again and is still right.
        if (c.rowsExpected > 0) {
            EXPECT_TRUE(rowByRow(*plain, c.first, 1) == expected.substr(0, 10));
        }
    }
}

// Rows from the first on are one run of the file's bytes only where those
// bytes are the rows TIFReadPlainRows gives; where they are, the run holds
// exactly those rows.
TEST(TiffPlainRows, OneRunOfTheFileOnlyWhereItHoldsTheRowsAsTheyAre) {
    struct RunCase {
        const char* what;
        bool bigEndian;
        uint32_t rowsPerStrip;
        uint32_t countCut;
        uint32_t fileCut;
        uint16_t fillOrder;
        uint32_t gap;
        bool reversed;
        uint32_t count;
        bool run;
    } cases[] = {
        {"strips one after another", false, 3, 0, 0, 1, 0, false, 7, true},
        {"one strip", false, 7, 0, 0, 1, 0, false, 7, true},
        {"a strip a row", false, 1, 0, 0, 1, 0, false, 7, true},
        {"the first rows of a file cut after them", false, 3, 0, 25, 1, 0, false, 4, true},
        {"bytes to swap", true, 3, 0, 0, 1, 0, false, 7, false},
        {"bits to reverse", false, 3, 0, 0, 2, 0, false, 7, false},
        {"strips apart", false, 3, 0, 0, 1, 6, false, 7, false},
        {"strips in reverse order", false, 3, 0, 0, 1, 0, true, 7, false},
        {"last strip's count short", false, 3, 5, 0, 1, 0, false, 7, false},
        {"file cut in the last row", false, 3, 0, 3, 1, 0, false, 7, false},
        {"more rows than the image's", false, 3, 0, 0, 1, 0, false, 8, false},
        {"no rows", false, 3, 0, 0, 1, 0, false, 0, false},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = plainTiff(c.bigEndian, 5, 7, c.rowsPerStrip, c.countCut,
                                            c.fileCut, c.fillOrder, c.gap, c.reversed);
        const HandlePtr h = openBytes(bytes);
        ASSERT_NE(h, nullptr);
        const int64_t run = imgio::TIFPlainRowsRun(*h, c.count);
        EXPECT_EQ(run >= 0, c.run) << run;
        if (run >= 0) {
            EXPECT_TRUE(bytes.substr(size_t(run), size_t{c.count} * 10) ==
                        plainRows(*h, 0, c.count));
        }
    }
    EXPECT_EQ(imgio::TIFFileDescriptor(*openBytes(plainTiff(false, 5, 7, 3, 0, 0))), -1)
        << "bytes in memory have no file to copy from";
}

TEST(TiffPlainRows, CompressedRowsAreNotPlain) {
    const HandlePtr h(imgio::TIFOpen((tiffTestData() / "pillow/hopper_lzw.tif").c_str()));
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(imgio::TIFRowsStoredPlain(*h));
    EXPECT_EQ(imgio::TIFPlainRowsRun(*h, 1), -1);
    EXPECT_GE(imgio::TIFFileDescriptor(*h), 0);
}

} // namespace tiff_plain_rows_test
