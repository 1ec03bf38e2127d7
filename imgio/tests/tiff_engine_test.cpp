// The engine's tags, fetches and directory reading on small files built
// byte by byte.
#include "last_error.h"
#include "tiff_builder.h"
#include "tiff_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace tiff_engine_test {

using namespace imgio;

// A unique_ptr does not run its deleter on a null pointer, so a refused open can be held in a
// HandlePtr without TIFClose being called on null.
struct CloseHandle {
    void operator()(TifHandle* h) const { TIFClose(h); }
};
using HandlePtr = std::unique_ptr<TifHandle, CloseHandle>;

// A memory handle reads the caller's bytes: keep every file of the test
// program alive.
HandlePtr open(const std::string& file) {
    // A deque keeps its elements in place as it grows. A vector would move the strings on
    // reallocation, and the bytes of a short string move with it, leaving earlier handles pointing
    // at freed memory.
    static std::deque<std::string> files;
    files.push_back(file);
    const std::string& bytes = files.back();
    // Cleared first, so that a code checked after a failed open comes from this call and not from
    // an earlier case.
    resetLastError();
    return HandlePtr(
        TIFOpenMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "/t/m.tif"));
}

// The eight bytes of a RATIONAL value, numerator first. They are laid down in the machine's own
// order, so the result fits a file of that order only.
std::string rational(uint32_t num, uint32_t den) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &num, 4);
    std::memcpy(s.data() + 4, &den, 4);
    return s;
}

TEST(TiffFields, TableRows) {
    EXPECT_EQ(TIF_FIELD_TABLE().size(), 65u);
    // Type 0 finds a tag's row whatever its type. A given type has to match: 273 is found as
    // SHORT, while 282 asked for as SHORT gives null, the same answer as for 322, which has no row
    // at all.
    EXPECT_EQ(TIFFindField(256, 0)->type, kTifShort);
    EXPECT_EQ(TIFFindField(254, 0)->type, kTifLong);
    EXPECT_EQ(TIFFindField(273, kTifShort)->bit, kFieldStripOffsets);
    EXPECT_EQ(TIFFindField(282, kTifShort), nullptr);
    EXPECT_EQ(TIFFindField(264, 0)->bit, kFieldIgnored);
    EXPECT_EQ(TIFFindField(322, 0), nullptr);
    EXPECT_EQ(tifTypeSize(kTifRational), 8u);
    // Type 12 is TIFF's DOUBLE.
    EXPECT_EQ(tifTypeSize(12), 8u);
}

TEST(TiffByteOrder, BigEndianFilesSwapAndShift) {
    TifHandle h;
    TIFSetByteOrder(h, 0x4D4D, false);
    EXPECT_TRUE(h.flags & kTifSwapBytes);
    // A value shorter than four bytes sits at the start of the entry's value field, which is the
    // top of the word in a big-endian file. A SHORT must move down 16 bits and a BYTE 24:
    // 0x00020000 >> 16 gives 2.
    EXPECT_EQ(h.shift[kTifShort], 16);
    EXPECT_EQ(h.shift[kTifByte], 24);
    EXPECT_EQ(TIFInlineValue(h, {262, kTifShort, 1, 0x00020000}), 2u);
    TIFSetByteOrder(h, 0x4949, false);
    EXPECT_FALSE(h.flags & kTifSwapBytes);
    // In a little-endian file the SHORT is in the low half already, so nothing is shifted, but the
    // upper half may hold anything and must be masked off: 0xABCD0002 gives 2.
    EXPECT_EQ(TIFInlineValue(h, {262, kTifShort, 1, 0xABCD0002}), 2u);
}

TEST(TiffTags, SetterRefusalsAndStorage) {
    TifHandle h;
    TIFSetByteOrder(h, 0x4949, false);
    TIFDefaultDirectory(h);
    EXPECT_TRUE(TIFFieldIsSet(h, kFieldCompression));
    EXPECT_TRUE(TIFFieldIsSet(h, kFieldPhotometric));
    // Filling in the defaults goes through no visible change: a fresh directory has fields set,
    // yet must not look modified.
    EXPECT_FALSE(h.flags & kTifDirectoryChanged);
    EXPECT_EQ(h.dir.predictor, 1);

    struct Case {
        uint32_t tag;
        uint32_t value;
        int result;
    };
    // The cases run in order on one handle, so each accepted value replaces the one before it and
    // a refused one changes nothing. Compression passes through 32773 (PackBits) and 5 (LZW) and
    // ends at 1, which is what the checks after the loop expect.
    const Case cases[] = {{277, 0, 0},     {277, 5, 0}, {277, 4, 1},     {278, 0, 0}, {278, 7, 1},
                          {259, 2, 0},     {259, 4, 0}, {259, 32771, 0}, {259, 6, 0}, {259, 8, 0},
                          {259, 32773, 1}, {259, 5, 1}, {259, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(TIFSetTag(&h, c.tag, c.value), c.result) << c.tag << " " << c.value;
    EXPECT_EQ(h.dir.samplesPerPixel, 4);
    EXPECT_EQ(h.dir.rowsPerStrip, 7u);
    EXPECT_EQ(h.dir.compression, 1);

    // The same compression again neither runs a clean-up nor marks a change.
    h.flags &= static_cast<uint16_t>(~kTifDirectoryChanged);
    EXPECT_EQ(TIFSetTag(&h, 259, 1), 1);
    EXPECT_FALSE(h.flags & kTifDirectoryChanged);

    // One resolution marks both present; the other reads as 0.
    EXPECT_EQ(TIFSetTag(&h, 282, 2.5), 1);
    // Starts at a value the getter should not give, so the 0 below can only have been written by
    // TIFGetTag.
    float y = -1;
    EXPECT_EQ(TIFGetTag(&h, 283, &y), 1);
    EXPECT_EQ(y, 0.0f);
    uint16_t unit = 0;
    // Two ways to get 0 from the getter: 264 has a row but is an ignored field, and 296 is a field
    // that has not been set on this handle.
    EXPECT_EQ(TIFGetTag(&h, 264, &unit), 0);
    EXPECT_EQ(TIFGetTag(&h, 296, &unit), 0);

    // Once writing has started only the changeable fields (and the length)
    // may change.
    h.flags |= kTifWritingStarted;
    EXPECT_EQ(TIFSetTag(&h, 257, 99u), 1);
    EXPECT_EQ(TIFSetTag(&h, 256, 99u), 0);
    EXPECT_EQ(TIFSetTag(&h, 262, 2), 1);
    uint32_t length = 0;
    EXPECT_EQ(TIFGetTag(&h, 257, &length), 1);
    EXPECT_EQ(length, 99u);
}

TEST(TiffTags, TablesFollowBitsPerSample) {
    TifHandle h;
    TIFSetByteOrder(h, 0x4949, false);
    TIFDefaultDirectory(h);
    std::vector<uint16_t> r(256, 1), g(256, 2), b(256, 3);
    // The setter gets bare pointers and no lengths, so it takes the table size from BitsPerSample,
    // which must be set first: 4 bits give 1 << 4 = 16 entries.
    TIFSetTag(&h, 258, 4);
    TIFSetTag(&h, 320, r.data(), g.data(), b.data());
    EXPECT_EQ(h.dir.colorMap[0].size(), 16u);
    // At 16 bits the size stops at 256 entries. Going on to 1 << 16 would read far past the ends
    // of these 256-entry arrays.
    TIFSetTag(&h, 258, 16);
    TIFSetTag(&h, 320, r.data(), g.data(), b.data());
    EXPECT_EQ(h.dir.colorMap[2].size(), 256u);
    TIFSetTag(&h, 291, r.data());
    EXPECT_EQ(h.dir.grayResponseCurve.size(), 256u);

    uint8_t header[kMMHeaderSize] = {};
    header[3] = 5;
    // LastTiffHeader is shared by the whole program, not kept in the handle. It is cleared here so
    // that the check proves this call set it, and again at the end so that no later test sees it.
    LastTiffHeader().valid = false;
    TIFSetTag(&h, 34361, header);
    EXPECT_TRUE(LastTiffHeader().valid);
    EXPECT_EQ(LastTiffHeader().header[3], 5);
    const uint8_t* got = nullptr;
    EXPECT_EQ(TIFGetTag(&h, 34361, &got), 1);
    EXPECT_EQ(got[3], 5);
    LastTiffHeader().valid = false;
}

TEST(TiffOpen, HeaderAndFileFailures) {
    resetLastError();
    // The error text names the file without its directory, here and for the memory files opened as
    // "/t/m.tif".
    EXPECT_EQ(TIFOpen("/no/such/dir/x.tif"), nullptr);
    EXPECT_EQ(lastErrorCode(), 0x601);
    EXPECT_EQ(lastErrorText(), "ReadTIF\nCan't Open file 'x.tif'");

    std::string file = greyTiff(2, 2, "abcd");
    std::string v43 = file;
    // Byte 2 is the low byte of the little-endian version number, which is 42 in a classic TIFF.
    v43[2] = 43;
    EXPECT_EQ(open(v43), nullptr);
    EXPECT_EQ(lastErrorCode(), 0x604);
    EXPECT_EQ(lastErrorText(), "ReadTIF\nFile 'm.tif' is not a TIFF file");
    std::string mark = file;
    mark[0] = 'X';
    EXPECT_EQ(open(mark), nullptr);
    EXPECT_EQ(lastErrorCode(), 0x604);
    // Five bytes cannot hold the eight-byte header, so this counts as a failed read, 0x602, and
    // not as a wrong format, 0x604.
    EXPECT_EQ(open(file.substr(0, 5)), nullptr);
    EXPECT_EQ(lastErrorCode(), 0x602);
    EXPECT_EQ(lastErrorText(), "ReadTIF\nError reading from file 'm.tif'");
}

TEST(TiffDirectory, BigEndianReadsLikeLittleEndian) {
    const std::string strip = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    for (bool big : {false, true}) {
        auto h = open(greyTiff(2, 2, strip, 1, {}, big, 16));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->dir.imageWidth, 2u);
        EXPECT_EQ(h->dir.bitsPerSample, 16);
        // Two 16-bit samples make a row of 4 bytes, so row 1 starts at byte 4 of the strip, with
        // 05 06 07 08.
        uint8_t row[4];
        ASSERT_EQ(TIFReadRow(*h, row, 1, 0), 1);
        // Samples come out in the machine's order.
        if (big)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 4), "\x06\x05\x08\x07");
        else
            EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 4), "\x05\x06\x07\x08");
    }
}

TEST(TiffDirectory, EntryRules) {
    struct Case {
        const char* what;
        std::vector<TestEntry> extra;
        bool opens;
    };
    const std::string half = rational(1, 2);
    // An entry with type 0 and count 0 stands for a file without that tag.
    const std::vector<Case> cases = {
        {"SHORT XResolution", {{282, 3, 1, {72}, {}}}, false},
        {"RATIONAL XResolution", {{282, 5, 1, {}, half}}, true},
        {"skipped tags",
         {{264, 3, 1, {1}, {}},
          {265, 3, 1, {1}, {}},
          {288, 4, 1, {0}, {}},
          {289, 4, 1, {0}, {}},
          {318, 5, 2, {}, half + half},
          {319, 5, 6, {}, half + half + half + half + half + half},
          {40000, 3, 1, {1}, {}}},
         true},
        {"SamplesPerPixel 5", {{277, 3, 1, {5}, {}}}, false},
        {"RowsPerStrip 0", {{278, 3, 1, {0}, {}}}, false},
        {"no StripOffsets", {{273, 0, 0, {}, {}}}, false},
        {"no ImageWidth", {{256, 0, 0, {}, {}}, {257, 0, 0, {}, {}}}, false},
        {"CCITT group 3", {{259, 3, 1, {3}, {}}}, false},
        {"deflate", {{259, 3, 1, {8}, {}}}, false},
        {"BitsPerSample 8,8,8", {{258, 3, 3, {8, 8, 8}, {}}, {277, 3, 1, {3}, {}}}, true},
        {"BitsPerSample 8,8,16", {{258, 3, 3, {8, 8, 16}, {}}, {277, 3, 1, {3}, {}}}, false},
        {"wrong ASCII type", {{270, 3, 1, {1}, {}}}, false},
        {"description", {{270, 2, 12, {}, std::string("hello world", 12)}}, true},
        {"short text inline", {{305, 2, 4, {}, std::string("abc", 4)}}, true},
    };
    for (const Case& c : cases) {
        // The strip holds 4 x 3 pixels of three bytes, 36 in all, so the cases with three samples
        // per pixel do not run short of data.
        auto h = open(greyTiff(4, 3, std::string(12 * 3, 'x'), 1, c.extra));
        EXPECT_EQ(h != nullptr, c.opens) << c.what;
        if (!c.opens) {
            EXPECT_EQ(lastErrorCode(), 0x602) << c.what;
        }
    }
    // A denominator of zero must not be divided by: 5/0 reads as 1.0, while 1/2 gives 0.5. The two
    // SHORTs of tag 297 fit in the entry's four value bytes.
    auto h = open(greyTiff(2, 1, "ab", 1,
                           {{282, 5, 1, {}, rational(5, 0)},
                            {283, 5, 1, {}, half},
                            {270, 2, 12, {}, std::string("hello world", 12)},
                            {297, 3, 2, {3, 9}, {}}}));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dir.xResolution, 1.0f);
    EXPECT_EQ(h->dir.yResolution, 0.5f);
    const char* text = nullptr;
    EXPECT_EQ(TIFGetTag(h.get(), 270, &text), 1);
    EXPECT_STREQ(text, "hello world");
    EXPECT_EQ(h->dir.pageNumber[0], 3);
    EXPECT_EQ(h->dir.pageNumber[1], 9);
    // The largest value of an 8-bit sample, (1 << 8) - 1.
    EXPECT_EQ(h->dir.maxSampleValue, 255u);
}

TEST(TiffDirectory, OneStripWithoutByteCountsIsEstimated) {
    auto h = open(greyTiff(4, 2, "12345678", 1, {{279, 0, 0, {}, {}}}));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->dir.stripByteCounts.size(), 1u);
    uint8_t row[4];
    EXPECT_EQ(TIFReadRow(*h, row, 1, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 4), "5678");
    // Two strips without byte counts cannot be told apart.
    EXPECT_EQ(open(greyTiff(4, 2, "12345678", 1, {{279, 0, 0, {}, {}}, {278, 3, 1, {1}, {}}})),
              nullptr);
}

TEST(TiffDirectory, StripArraysMustCoverEveryStrip) {
    // Four rows in strips of one need four offsets and four counts.
    auto h = open(greyTiff(2, 4, "aabbccdd", 1, {{278, 3, 1, {1}, {}}}));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(lastErrorCode(), 0x602);
    // The strip data follows the eight-byte header directly, so rows of two bytes lie at 8, 10, 12
    // and 14, and row 3 is "dd".
    auto ok = open(greyTiff(
        2, 4, "aabbccdd", 1,
        {{273, 4, 4, {8, 10, 12, 14}, {}}, {278, 3, 1, {1}, {}}, {279, 4, 4, {2, 2, 2, 2}, {}}}));
    ASSERT_NE(ok, nullptr);
    uint8_t row[2];
    EXPECT_EQ(TIFReadRow(*ok, row, 3, 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 2), "dd");
    // Rows count from 0, so row 4 is the first one past the image and is refused.
    EXPECT_EQ(TIFReadRow(*ok, row, 4, 0), 0);
}

TEST(TiffDirectory, MMHeaderForms) {
    // A 1454-byte payload and its 1430-byte ancestor give the same header.
    std::string p1454(1454, '\0'), p1430(1430, '\0');
    const double values[6] = {1.5, 2.5, 3.5, 4.5, 0.7, 9.0};
    // Puts the same values into either payload, at the offsets its form uses. The buffers start
    // out zeroed, so the texts end in a null.
    auto fill = [&](std::string& p, size_t type, size_t dims, size_t mapType, size_t doubles,
                    size_t gamma, size_t grey, size_t colours) {
        std::memcpy(p.data() + 3, "cells", 5);
        p[type] = 5;
        std::memcpy(p.data() + dims, "x", 1);
        p[mapType] = 9;
        // 32 bytes are the first four doubles; the next copy takes the last two, 0.7 and 9.0.
        // Offsets such as 1290 are not multiples of 8, hence memcpy.
        std::memcpy(p.data() + doubles, values, 32);
        std::memcpy(p.data() + gamma, values + 4, 16);
        std::memcpy(p.data() + grey, "grey", 4);
        p[colours] = 7;
    };
    fill(p1454, 283, 284, 1288, 1290, 1326, 1342, 263);
    fill(p1430, 275, 276, 1278, 1280, 1314, 1330, 261);
    std::vector<uint8_t> headers[2];
    int i = 0;
    for (const std::string* p : {&p1454, &p1430}) {
        auto h =
            open(greyTiff(2, 1, "ab", 1, {{34361, 1, static_cast<uint32_t>(p->size()), {}, *p}}));
        ASSERT_NE(h, nullptr);
        // Copied out, because the handle and its directory are gone at the end of each pass.
        headers[i++] = h->dir.mmHeader;
    }
    ASSERT_EQ(headers[0].size(), kMMHeaderSize);
    EXPECT_EQ(headers[0], headers[1]);
    int16_t flag;
    std::memcpy(&flag, headers[0].data(), 2);
    // The first two bytes hold 1456 whichever payload size the file had.
    EXPECT_EQ(flag, 1456);
    EXPECT_EQ(headers[0][3], 5);
    // Fields move on the way in: the name at payload offset 3 lands at 4, and gamma at 1326 lands
    // at 1328.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(headers[0].data()) + 4), "cells");
    EXPECT_EQ(headers[0][264], 7);
    EXPECT_EQ(headers[0][1284], 0);
    EXPECT_EQ(headers[0][1288], 9);
    double gamma;
    std::memcpy(&gamma, headers[0].data() + 1328, 8);
    EXPECT_EQ(gamma, 0.7);

    // Another size leaves the header zero; the stamp is 64 bytes whatever
    // its count says.
    std::string stamp(64, '\x11');
    auto h = open(greyTiff(2, 1, "ab", 1,
                           {{34361, 1, 20, {}, std::string(20, 'z')}, {34362, 1, 8, {}, stamp}}));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dir.mmHeader, std::vector<uint8_t>(kMMHeaderSize, 0));
    EXPECT_EQ(h->dir.mmStamp.size(), 64u);
}

TEST(TiffDirectory, NextPageAndLoopingChains) {
    TiffBuilder b;
    // All three directories point at this one strip.
    const uint32_t at = b.addData("ab");
    auto entries = [&](uint32_t subfile) {
        return std::vector<TestEntry>{{254, 4, 1, {subfile}, {}}, {256, 3, 1, {2}, {}},
                                      {257, 3, 1, {1}, {}},       {258, 3, 1, {8}, {}},
                                      {273, 4, 1, {at}, {}},      {279, 4, 1, {2}, {}}};
    };
    const uint32_t first = b.addDirectory(entries(0));
    b.addDirectory(entries(0));
    b.addDirectory(entries(2));
    auto h = open(b.bytes());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TIFReadNextPage(*h), 1);
    // Opening has read the first directory and the call above the second. The third has subfile
    // type 2 and is not given as a page.
    EXPECT_EQ(TIFReadNextPage(*h), 0);

    // The last directory points back at the first: the chain ends there.
    b.patch32(b.lastLink(), first);
    // open() keeps its own copy of the bytes, so the patch does not reach the handle opened
    // before.
    auto loop = open(b.bytes());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(TIFReadNextPage(*loop), 1);
    EXPECT_EQ(TIFReadNextPage(*loop), 0);
}

} // namespace tiff_engine_test
