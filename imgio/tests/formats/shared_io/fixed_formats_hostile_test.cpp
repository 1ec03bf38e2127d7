// Hostile files of the fixed-header formats: cut in the header and in the
// pixels, sizes of 0 and 65535, run-length packets past their row, row
// numbers that never end, note chains that never end. Every reader gives a
// clear result: no image with the format's code, or an image whose
// missing pixels are 0.
#include "biorad_pic_file.h"
#include "fixed_formats_support.h"

#include <cstring>
#include <functional>

namespace fixedformats {

// Feeds damaged and extreme files to the readers of four fixed-header formats and checks that each
// result is well defined. Tables of cases name the fixture settings, the reader and the expected
// outcome; the Reader type lets full, slice and internal readers run through the same loop. A
// refusal must return handle 0, set the expected code and leave the number of images unchanged. An
// accepted file must give planes that start with the bytes present and hold 0 from there on. The
// coded rows are built by hand, because their errors lie in the packets and not in the header.
class HostileFiles : public FixedFormatsTest {};

using Reader = std::function<MM_IMAGE_HANDLE(const char*)>;

TEST_F(HostileFiles, RefusedWithTheFormatsCodeAndNoImage) {
    const Reader pic = ReadPIC;
    const Reader picFile = imgio::ReadPICFile;
    // The slice readers need a position as well, so they are wrapped to ask for the first plane
    // and fit the common signature.
    const Reader picSlice = [](const char* p) {
        MM_VECTOR at{};
        return ReadPICSlice(p, &at);
    };
    const Reader mvxSlice = [](const char* p) {
        MM_VECTOR at{};
        return ReadMVXSlice(p, &at);
    };
    // Broken sizes and cut files give a code ending in 2, a wrong magic number or unknown pixel
    // code one ending in 4. The PIC readers leave the code at 0, so there the handle alone tells
    // of the refusal. The "huge" KTN case declares 65535 x 65535 x 65535 pixels in a file of 300
    // bytes, which must be turned down and not allocated.
    const struct {
        const char* kind;
        const char* name;
        std::vector<std::string> args;
        Reader read;
        int32_t code;
    } cases[] = {
        {"fen", "cut_header.img", {"cut=500"}, ReadFEN, 0x202},
        {"fen", "reversed.img", {"x1=5", "x2=2"}, ReadFEN, 0x202},
        {"fen", "no_rows.img", {"y1=0", "y2=-1"}, ReadFEN, 0x202},
        {"fen", "unknown_code.img", {"code=7"}, ReadFEN, 0x204},
        {"fen", "magic.img", {"magic=1957"}, ReadFEN, 0x204},
        {"ktn", "cut_header.img", {"cut=100"}, ReadKTN, 0x402},
        {"ktn", "cut_pixels.img", {"cut=140"}, ReadKTN, 0x402},
        {"ktn", "no_width.img", {"width=0"}, ReadKTN, 0x402},
        {"ktn", "no_frames.img", {"valid=1", "frames=0", "stored=1"}, ReadKTN, 0x402},
        {"ktn",
         "huge.img",
         {"width=65535", "height=65535", "valid=1", "frames=65535", "cut=300"},
         ReadKTN,
         0x402},
        {"mvx", "cut_header.mvx", {"cut=200"}, ReadMVX, 0x502},
        {"mvx", "no_width.mvx", {"width=0"}, ReadMVX, 0x502},
        {"mvx", "minus_one_height.mvx", {"height=65535", "stored=0"}, ReadMVX, 0x502},
        {"mvx", "minus_frames.mvx", {"frames=-5", "stored=0"}, ReadMVX, 0x502},
        {"mvx", "magic.mvx", {"magic=30001"}, ReadMVX, 0x504},
        {"mvx", "slice_no_height.mvx", {"height=0"}, mvxSlice, 0x502},
        {"pic", "cut_header.pic", {"cut=60"}, pic, 0},
        {"pic", "cut_pixels.pic", {"cut=90"}, pic, 0},
        {"pic", "zero.pic", {"npic=0"}, pic, 0},
        {"pic", "huge.pic", {"nx=65535", "ny=65535", "npic=1", "cut=200"}, pic, 0},
        {"pic", "slice_cut.pic", {"cut=90"}, picSlice, 0},
        {"pic", "file_id.pic", {"fileid=12346"}, picFile, 0},
        {"pic", "minus_width.pic", {"nx=-6"}, picFile, 0},
        {"pic", "zero_planes.pic", {"npic=0"}, picFile, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        // Needed in each round: the PIC cases expect code 0 and would otherwise still see the
        // 0x502 of the Micro Voxel case before them.
        imgio::resetLastError();
        const uint32_t before = imageCount();
        const std::string file = fixture(c.kind, c.name, c.args);
        EXPECT_EQ(c.read(file.c_str()), 0u);
        EXPECT_EQ(FM_GetLastError(), c.code) << imgio::lastErrorText();
        // An image created before the damage was noticed must have been deleted again; the handle
        // 0 alone wouldn't show one left in the store.
        EXPECT_EQ(imageCount(), before);
    }
}

TEST_F(HostileFiles, ShortPixelDataLeavesTheRestOfThePlanesZero) {
    const Reader picFile = imgio::ReadPICFile;
    const struct {
        const char* kind;
        const char* name;
        std::vector<std::string> args;
        Reader read;
        size_t dataStart, fileBytes, planeBytes, planes;
    } cases[] = {
        {"fen", "cut.img", {"cut=1037"}, ReadFEN, 1024, 1037, 40, 1},
        {"pic", "cut.pic", {"npic=3", "cut=110"}, picFile, 76, 110, 24, 3},
        {"pic", "cut16.pic", {"bytes=0", "cut=150"}, picFile, 76, 150, 48, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = fixture(c.kind, c.name, c.args);
        const MM_IMAGE_HANDLE image = c.read(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        // The planes are joined so that one cut position can be checked across plane borders. For
        // cut.pic, 110 - 76 = 34 bytes are present: plane 0 has its 24, plane 1 gets 10, and the
        // rest of it and plane 2 are 0.
        std::string all;
        for (uint32_t p = 0; p < c.planes; ++p)
            all += leaf(image, plane(p));
        // This has to hold before the splits below, as substr throws if it starts past the end of
        // the string.
        ASSERT_EQ(all.size(), c.planeBytes * c.planes);
        const size_t got = c.fileBytes - c.dataStart;
        EXPECT_EQ(all.substr(0, got), patternBytes(got));
        EXPECT_EQ(all.substr(got), std::string(all.size() - got, '\0'));
    }

    // Micro Voxel rows are stored bottom-up: a cut frame keeps its lowest
    // rows, the top ones and the later frames are 0.
    const std::string mvx = fixture("mvx", "cut.mvx", {"frames=2", "cut=263"});
    const MM_IMAGE_HANDLE stack = ReadMVX(mvx.c_str());
    ASSERT_NE(stack, 0u) << imgio::lastErrorText();
    const std::string stored = patternBytes(7);
    // Of the 263 bytes 256 are header, so 7 pixels remain: the whole bottom row and two pixels of
    // the middle one. Seen top-down, that is an empty row, bytes 5 and 6 followed by three zeros,
    // then bytes 0 to 4.
    EXPECT_EQ(leaf(stack, plane(0)), std::string(5, '\0') + stored.substr(5, 2) +
                                         std::string(3, '\0') + stored.substr(0, 5));
    EXPECT_EQ(leaf(stack, plane(1)), std::string(15, '\0'));
    // Missing pixels don't count as an error, so the code stays 0 and a caller can't tell a short
    // file by it.
    EXPECT_EQ(FM_GetLastError(), 0);
}

TEST_F(HostileFiles, CodedRowsNeverWriteOutsideTheirRowOrPlane) {
    // Builds one coded row: three 16-bit numbers (row number, first and last column), then the
    // packets. Packets are passed with an explicit length, because many contain a zero byte that
    // would end a plain literal.
    auto row = [](uint16_t number, uint16_t first, uint16_t last, const std::string& packets) {
        std::string r(6, '\0');
        std::memcpy(r.data(), &number, 2);
        std::memcpy(r.data() + 2, &first, 2);
        std::memcpy(r.data() + 4, &last, 2);
        return r + packets;
    };
    auto hex = [](const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The bytes are taken as unsigned: with a signed char, 0xFF >> 4 would be negative and
        // index before the digits.
        for (unsigned char b : bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    };
    // A packet's low seven bits plus one are its count. A set top bit announces that many literal
    // bytes, a clear one a single byte to repeat: 0xFF takes 128 literals, 0x7f repeats 128 times.
    const std::string literal128 = std::string(1, char(0xFF)) + std::string(128, char(0x55));
    // Pixels past the row are dropped but their packet is still consumed: after literal_past_row
    // keeps 2 of 128 bytes, the next header is found in the right place. Rows land in file order,
    // not at their number. Five rows all numbered 0 fill the three rows and the other two are
    // ignored, while a number past the height ends the reading once its own row, here the second,
    // is placed.
    const struct {
        const char* name;
        std::string body;
        std::string plane; // 8 x 3
    } cases[] = {
        {"repeat_past_row", row(0, 5, 200, std::string("\x7f\xaa", 2)),
         std::string(5, '\0') + std::string(3, char(0xAA)) + std::string(16, '\0')},
        {"literal_past_row", row(0, 6, 133, literal128) + row(1, 0, 0, std::string("\x00\x07", 2)),
         std::string(6, '\0') + std::string(2, char(0x55)) + "\x07" + std::string(15, '\0')},
        {"first_beyond_row", row(0, 40, 41, std::string("\x01\x09", 2)), std::string(24, '\0')},
        {"rows_never_end",
         row(0, 0, 0, std::string("\x00\x01", 2)) + row(0, 0, 0, std::string("\x00\x02", 2)) +
             row(0, 0, 0, std::string("\x00\x03", 2)) + row(0, 0, 0, std::string("\x00\x04", 2)) +
             row(0, 0, 0, std::string("\x00\x05", 2)),
         std::string("\x01", 1) + std::string(7, '\0') + "\x02" + std::string(7, '\0') + "\x03" +
             std::string(7, '\0')},
        {"row_numbers_jump_past_height",
         row(0, 0, 0, std::string("\x00\x01", 2)) + row(40, 0, 0, std::string("\x00\x02", 2)) +
             row(2, 0, 0, std::string("\x00\x03", 2)),
         std::string("\x01", 1) + std::string(7, '\0') + "\x02" + std::string(15, '\0')},
        {"cut_inside_packet", row(0, 0, 7, std::string("\x83\x01\x02", 3)),
         std::string("\x01\x02", 2) + std::string(22, '\0')},
        {"last_before_first", row(0, 5, 2, "") + row(1, 0, 0, std::string("\x00\x06", 2)),
         std::string(8, '\0') + "\x06" + std::string(15, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = fixture("fen", std::string(c.name) + ".img",
                                         {"magic=1956", "x2=7", "y2=2", "body=" + hex(c.body)});
        const MM_IMAGE_HANDLE image = ReadFEN(file.c_str());
        ASSERT_NE(image, 0u) << imgio::lastErrorText();
        EXPECT_EQ(leaf(image), c.plane);
        MM_DeleteImage(image);
    }
}

TEST_F(HostileFiles, LargeDeclaredSizesAndEndlessNoteChains) {
    // 65536 columns of one row in a file without pixels: refused, it holds
    // none of its row; with the row, an image.
    const std::string wide =
        fixture("fen", "wide.img", {"x1=-32768", "x2=32767", "y2=0", "cut=1024"});
    // Both column bounds count, so the width is 32767 + 32768 + 1 = 65536. That is one more than
    // 16 bits can hold; a width kept in 16 bits would become 0.
    EXPECT_EQ(ReadFEN(wide.c_str()), 0u);
    EXPECT_EQ(FM_GetLastError(), 0x202);
    const std::string whole = fixture("fen", "wide_row.img", {"x1=-32768", "x2=32767", "y2=0"});
    const MM_IMAGE_HANDLE image = ReadFEN(whole.c_str());
    ASSERT_NE(image, 0u) << imgio::lastErrorText();
    EXPECT_EQ(MM_GetWidth(image), 65536u);
    EXPECT_EQ(leaf(image), patternBytes(65536));

    // Every note says another follows; the file ends the chain.
    const std::string endless =
        fixture("pic", "endless.pic",
                {"notes=20|AXIS_2 001 0.0 0.3 um;20|AXIS_2 1 0.0;20|AXIS_", "lastnext=1"});
    const MM_IMAGE_HANDLE noted = imgio::ReadPICFile(endless.c_str());
    ASSERT_NE(noted, 0u);
    // The first note gives the step 0.3. The second lacks its step and the third breaks off inside
    // the name, and neither may replace the value already read.
    EXPECT_DOUBLE_EQ(MM_GetResolution(noted, 0), 0.3);

    // 65535 as the open road's signed sizes is -1: no image.
    const std::string minus = fixture("pic", "minus_height.pic", {"ny=65535", "cut=76"});
    EXPECT_EQ(imgio::ReadPICFile(minus.c_str()), 0u);
}

} // namespace fixedformats
