// ReadTGA: every sample equal to its reference PNG or PIL's decode (5-bit
// components as x 8), the truncated run-length sample as far as its data
// goes, handmade files for interleave, 15/16-bit, odd widths and maps, and
// hostile files that give 0 and leave no image.
#include "bitmap_formats_support.h"
#include "tga_decode.h"

namespace tgatest {

namespace fs = std::filesystem;
using bitmapformats::oracle;
using bitmapformats::rawFile;

struct TgaSample {
    const char* file;
    const char* reference; // a PNG beside it, or null for PIL's decode
    const char* how = "";  // "grey" or "five"
};

// Paths are relative to the tga test data. They also become the test names, so two entries may not
// differ in punctuation alone.
const TgaSample kTgaSamples[] = {
    {"pillow-common/200x32_l_bl_raw.tga", "pillow-common/200x32_l.png"},
    {"pillow-common/200x32_l_tl_rle.tga", "pillow-common/200x32_l.png"},
    {"pillow-common/200x32_la_bl_raw.tga", "pillow-common/200x32_la.png", "grey"},
    {"pillow-common/200x32_la_tl_rle.tga", "pillow-common/200x32_la.png", "grey"},
    {"pillow-common/200x32_p_bl_raw.tga", "pillow-common/200x32_p.png"},
    {"pillow-common/200x32_p_tl_rle.tga", "pillow-common/200x32_p.png"},
    {"pillow-common/200x32_rgb_bl_raw.tga", "pillow-common/200x32_rgb.png"},
    {"pillow-common/200x32_rgb_tl_rle.tga", "pillow-common/200x32_rgb.png"},
    {"pillow-common/200x32_rgba_bl_raw.tga", "pillow-common/200x32_rgba.png"},
    {"pillow-common/200x32_rgba_tl_rle.tga", "pillow-common/200x32_rgba.png"},
    {"pillow/p_16.tga", nullptr, "five"},
    {"pillow/rgb32rle.tga", nullptr},
    {"pillow/rgb32rle_top_right.tga", nullptr},
    {"pillow/rgba16.tga", nullptr, "five"},
    {"pillow/tga_id_field.tga", nullptr},
    {"truevision/cbw8.tga", nullptr},
    {"truevision/ccm8.tga", nullptr, "five"},
    {"truevision/ctc24.tga", nullptr},
    {"truevision/ubw8.tga", nullptr},
    {"truevision/ucm8.tga", nullptr, "five"},
    {"truevision/utc16.tga", nullptr, "five"},
    {"truevision/utc24.tga", nullptr},
    {"truevision/utc32.tga", nullptr},
};

class TgaRead : public bitmapformats::BitmapFormatsTest {
protected:
    // Reads a file and checks the even width and the zero extra column;
    // RGB rows of the header's width.
    std::vector<uint8_t> readRgb(const fs::path& file, uint32_t& width, uint32_t& height) {
        const MM_IMAGE_HANDLE image = ReadTGA(file.c_str());
        EXPECT_NE(image, 0u) << file;
        // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned.
        // After a failed read, width and height keep the caller's values.
        if (!image)
            return {};
        EXPECT_EQ(imgio::lastErrorCode(), 0);
        EXPECT_EQ(MM_GetImageType(image), MM_24_BIT_COLOUR);
        const std::string bytes = testsupport::readFile(file);
        // The image only knows its rounded-up width, so the true one comes from header bytes 12
        // and 13, low byte first. The casts matter where char is signed: 200 is 0xC8 and would
        // otherwise turn negative.
        width = static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8;
        height = MM_GetHeight(image);
        // Rounds up to even: 3 gives 4 and 200 stays 200.
        EXPECT_EQ(MM_GetWidth(image), (width + 1) & ~1u);
        if (width % 2) {
            // A stored row is width + 1 pixels long. At width 3, the extra pixel of row 1 is pixel
            // 1 * 4 + 3 = 7, bytes 21 to 23.
            const std::vector<uint8_t> all = leaf(image);
            for (uint32_t y = 0; y < height; ++y)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(all[(size_t{y} * (width + 1) + width) * 3 + k], 0) << "row " << y;
        }
        return rgbOfColour(image, width);
    }
};

class TgaReadSample : public TgaRead, public ::testing::WithParamInterface<TgaSample> {};

TEST_P(TgaReadSample, EqualsItsReference) {
    TARVINE_REQUIRE_PYTHON_MODULE("PIL");
    const TgaSample& s = GetParam();
    const fs::path file = testsupport::testData(std::string("tga/") + s.file);
    const fs::path want = dir_.path() / "want.raw";
    // Without a reference PNG, PIL decodes the Targa file itself. Either way the expected pixels
    // land in want.raw for the comparison below.
    oracle({"rgb",
            s.reference ? testsupport::testData(std::string("tga/") + s.reference).string()
                        : file.string(),
            want.string(), s.how});
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> got = readRgb(file, width, height);
    EXPECT_EQ(bitmapformats::maxDifference(got, rawFile(want)), 0) << s.file;
}

INSTANTIATE_TEST_SUITE_P(All, TgaReadSample, ::testing::ValuesIn(kTgaSamples),
                         [](const ::testing::TestParamInfo<TgaSample>& info) {
                             // GoogleTest wants names of letters, digits and underscores, so
                             // "pillow/p_16.tga" runs as "pillow_p_16_tga".
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(TgaRead, TruncatedRunLengthFileGivesTheRowsItsDataHolds) {
    const fs::path file = testsupport::testData("tga/pillow/cross_scan_line_truncated.tga");
    const fs::path want = dir_.path() / "want.raw";
    oracle({"tga-partial", file.string(), want.string()});
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> got = readRgb(file, width, height);
    const std::vector<uint8_t> expected = rawFile(want);
    EXPECT_EQ(bitmapformats::maxDifference(got, expected), 0);
    // The data ends before the last rows (the image's top): they are zero.
    EXPECT_EQ(std::count(expected.begin(), expected.begin() + width * 3, 0), width * 3);
}

// A Targa file from its header fields, colour map and pixel bytes.
struct TgaSpec {
    // The defaults describe one uncompressed 24-bit pixel, so a case names only what it changes.
    // Designated initialisers must follow the order of these fields, which therefore cannot be
    // moved freely.
    uint8_t type = 2;
    uint16_t width = 1, height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
    std::vector<uint8_t> id{};
    uint16_t mapFirst = 0;
    uint8_t mapBits = 0;
    std::vector<uint8_t> map{}; // entry bytes
    std::vector<uint8_t> data{};
};

std::vector<uint8_t> tgaBytes(const TgaSpec& s) {
    // Whole bytes per entry, rounded up: 16 bits take 2, 24 bits take 3, and 7 bits still take 1.
    const size_t mapEntry = (s.mapBits + 7) / 8;
    // The header counts entries, not bytes: 18 map bytes of 24-bit entries make 6. With mapBits 0
    // the length is 0, which also avoids a division by zero.
    const uint16_t mapLength = mapEntry ? static_cast<uint16_t>(s.map.size() / mapEntry) : 0;
    // The 18-byte header, with 16-bit fields low byte first. The map flag follows from the map
    // bytes alone, so a header that claims a map it lacks has to be patched afterwards.
    std::vector<uint8_t> f = {static_cast<uint8_t>(s.id.size()),
                              static_cast<uint8_t>(s.map.empty() ? 0 : 1),
                              s.type,
                              static_cast<uint8_t>(s.mapFirst),
                              static_cast<uint8_t>(s.mapFirst >> 8),
                              static_cast<uint8_t>(mapLength),
                              static_cast<uint8_t>(mapLength >> 8),
                              s.mapBits,
                              0,
                              0,
                              0,
                              0,
                              static_cast<uint8_t>(s.width),
                              static_cast<uint8_t>(s.width >> 8),
                              static_cast<uint8_t>(s.height),
                              static_cast<uint8_t>(s.height >> 8),
                              s.depth,
                              s.descriptor};
    f.insert(f.end(), s.id.begin(), s.id.end());
    f.insert(f.end(), s.map.begin(), s.map.end());
    f.insert(f.end(), s.data.begin(), s.data.end());
    // Even the smallest file ends up 52 bytes long: 18 + 3 = 21 is raised to 26, then 26 more are
    // added. The added bytes are zero, so pixel data that is too short continues as zeros.
    f.resize(std::max<size_t>(f.size(), 26) + 26); // room for the footer read
    return f;
}

// Grey rows 1 pixel wide whose value is the file row number.
std::vector<uint8_t> greyRowsFile(uint16_t rows, uint8_t descriptor) {
    TgaSpec s;
    s.type = 3;
    s.depth = 8;
    s.height = rows;
    s.descriptor = descriptor;
    // rows must stay at 255 or below: an 8-bit counter never reaches 256, and the loop would not
    // end.
    for (uint8_t r = 0; r < rows; ++r)
        s.data.push_back(r);
    return tgaBytes(s);
}

TEST_F(TgaRead, FileRowsLandOnTheirPictureRows) {
    struct Case {
        uint16_t rows;
        uint8_t descriptor;
        std::vector<uint8_t> imageRowOfFileRow;
    };
    // Bit 0x20 puts the first row at the top, 0x40 interleaves two ways and 0x80 four ways. With 5
    // rows and 0x60, file rows 0 to 2 go to rows 0, 2, 4 and the rest to 1, 3; 0x40 alone gives
    // the same order upside down. With 6 rows and 0xA0 the passes are 0, 4, then 1, 5, then 2,
    // then 3. Both interleave bits together, as in 0xE0, count as no interleave.
    const Case cases[] = {
        {4, 0x00, {3, 2, 1, 0}},
        {4, 0x20, {0, 1, 2, 3}},
        {5, 0x60, {0, 2, 4, 1, 3}},
        {6, 0xA0, {0, 4, 1, 5, 2, 3}},
        {8, 0x60, {0, 2, 4, 6, 1, 3, 5, 7}},
        {8, 0xA0, {0, 4, 1, 5, 2, 6, 3, 7}},
        {5, 0x40, {4, 2, 0, 3, 1}},
        {4, 0xE0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto file = write("rows.tga", greyRowsFile(c.rows, c.descriptor));
        const MM_IMAGE_HANDLE image = ReadTGA(file.c_str());
        ASSERT_NE(image, 0u);
        const std::vector<uint8_t> got = leaf(image);
        // One pixel per row is padded to two, so a row takes 2 * 3 = 6 bytes. Grey repeats in all
        // three components, and the first one is enough to name the file row.
        for (uint8_t f = 0; f < c.rows; ++f)
            EXPECT_EQ(got[size_t{c.imageRowOfFileRow[f]} * 2 * 3], f)
                << "descriptor " << int(c.descriptor) << " file row " << int(f);
        MM_DeleteImage(image);
    }
}

TEST_F(TgaRead, PixelKindsGiveTheirColours) {
    struct Case {
        const char* what;
        TgaSpec recipe;
        std::vector<uint8_t> bgr; // the first pixel
    };
    // 16-bit values are low byte first, with five bits each for red, green and blue from the top.
    // {0x1F, 0x7C} is 0x7C1F: red 31, green 0, blue 31, and 31 * 8 = 248. In the case with 16-bit
    // indices, {0x2C, 0x01} is 300, which is mapFirst and so picks entry 0; its 0x7C00 is pure
    // red, {0, 0, 248} in blue, green, red order.
    const Case cases[] = {
        {"16-bit 0x7FFF", {.type = 2, .depth = 16, .data = {0xFF, 0x7F}}, {248, 248, 248}},
        {"15-bit 5-5-5", {.type = 2, .depth = 15, .data = {0x1F, 0x7C}}, {248, 0, 248}},
        {"16-bit top bit ignored", {.type = 2, .depth = 16, .data = {0xE0, 0x83}}, {0, 248, 0}},
        {"16-bit grey and alpha",
         {.type = 3, .depth = 16, .data = {0x57, 0xFF}},
         {0x57, 0x57, 0x57}},
        {"32-bit, fourth byte skipped", {.type = 2, .depth = 32, .data = {1, 2, 3, 4}}, {1, 2, 3}},
        {"8-bit true colour is grey", {.type = 2, .depth = 8, .data = {9}}, {9, 9, 9}},
        {"mapped with a 24-bit map",
         {.type = 1, .depth = 8, .mapFirst = 2, .mapBits = 24, .map = {10, 20, 30}, .data = {2}},
         {10, 20, 30}},
        {"mapped, below the first entry: black",
         {.type = 1, .depth = 8, .mapFirst = 2, .mapBits = 24, .map = {10, 20, 30}, .data = {1}},
         {0, 0, 0}},
        {"mapped, beyond the map: black",
         {.type = 1, .depth = 8, .mapBits = 24, .map = {10, 20, 30}, .data = {200}},
         {0, 0, 0}},
        {"mapped with 16-bit indices",
         {.type = 1,
          .depth = 16,
          .mapFirst = 300,
          .mapBits = 16,
          .map = {0x00, 0x7C},
          .data = {0x2C, 0x01}},
         {0, 0, 248}},
        {"mapped type without a map is grey", {.type = 1, .depth = 8, .data = {77}}, {77, 77, 77}},
        {"identification skipped",
         {.type = 3, .depth = 8, .id = {1, 2, 3}, .data = {42}},
         {42, 42, 42}},
    };
    for (const Case& c : cases) {
        const auto file = write("kind.tga", tgaBytes(c.recipe));
        const MM_IMAGE_HANDLE image = ReadTGA(file.c_str());
        ASSERT_NE(image, 0u) << c.what;
        const std::vector<uint8_t> got = leaf(image);
        // The picture is padded to two pixels, so only the first three bytes belong to the pixel
        // under test.
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 3), c.bgr) << c.what;
        MM_DeleteImage(image);
    }
}

TEST_F(TgaRead, ColourMappedFileEqualsItsTrueColourTwin) {
    TgaSpec mapped{.type = 1, .width = 3, .height = 2, .depth = 8, .mapBits = 24};
    TgaSpec plain{.type = 2, .width = 3, .height = 2, .depth = 24};
    for (uint8_t i = 0; i < 6; ++i) {
        const std::vector<uint8_t> colour = {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i * 7)};
        mapped.map.insert(mapped.map.end(), colour.begin(), colour.end());
        // Indices run from 5 down to 0, so a reader that copied the map in order instead of
        // looking entries up would not match.
        mapped.data.push_back(static_cast<uint8_t>(5 - i));
    }
    // Spells out the same lookups by hand: pixel i takes the three bytes of map entry 5 - i.
    for (uint8_t i = 0; i < 6; ++i)
        plain.data.insert(plain.data.end(), mapped.map.begin() + (5 - i) * 3,
                          mapped.map.begin() + (5 - i) * 3 + 3);
    const MM_IMAGE_HANDLE a = ReadTGA(write("mapped.tga", tgaBytes(mapped)).c_str());
    const MM_IMAGE_HANDLE b = ReadTGA(write("plain.tga", tgaBytes(plain)).c_str());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // Width 3 is padded to 4 in both images, so comparing whole leaves also compares the padding.
    EXPECT_EQ(MM_GetWidth(a), 4u);
    EXPECT_EQ(leaf(a), leaf(b));
}

TEST_F(TgaRead, RunPacketsCrossRowsAndStopAtTheImage) {
    // 3 x 2, bottom-up: one run of 4 fills the bottom row and the first two
    // pixels of the top row, a raw packet of 2 the rest, and a run of 128
    // after the image's end is not followed.
    TgaSpec s{.type = 10, .width = 3, .height = 2, .depth = 24, .descriptor = 0};
    // The low seven bits of a packet byte hold the count less one, and the top bit marks a run:
    // 0x83 repeats one pixel 4 times, 0x01 is followed by 2 separate pixels. Together they make
    // the 6 pixels of the picture.
    s.data = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    // 4000 further runs of 128 pixels: a decoder that did not stop at the sixth pixel would go far
    // beyond the image.
    for (int i = 0; i < 4000; ++i)
        s.data.insert(s.data.end(), {0xFF, 0xEE, 0xEE, 0xEE});
    const MM_IMAGE_HANDLE image = ReadTGA(write("rle.tga", tgaBytes(s)).c_str());
    ASSERT_NE(image, 0u);
    // The leaf starts with the top row, which the file stores last: the final two pixels of the
    // run, then the raw pair. Each row ends in a zero pixel because 3 is padded to 4.
    const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                                       1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 0};
    EXPECT_EQ(leaf(image), want);
}

TEST_F(TgaRead, RightToLeftRowsAreMirrored) {
    // Descriptor bit 0x10 means that rows are stored from right to left.
    TgaSpec s{
        .type = 3, .width = 3, .height = 1, .depth = 8, .descriptor = 0x10, .data = {1, 2, 3}};
    const MM_IMAGE_HANDLE image = ReadTGA(write("rtl.tga", tgaBytes(s)).c_str());
    ASSERT_NE(image, 0u);
    const std::vector<uint8_t> got = leaf(image);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(got[3], 2);
    EXPECT_EQ(got[6], 1);
    // The padding pixel stays at the right end: mirroring covers the 3 pixels of the header's
    // width, not the 4 stored ones.
    EXPECT_EQ(got[9], 0);
}

TEST_F(TgaRead, RefusedFilesGiveZeroAndLeaveNoImage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each file breaks one rule. 25 bytes is one short of the 26 that a footer takes. The 65535 x
    // 65535 file is 52 bytes long, while its pixels would need over 33 million run packets even at
    // 128 pixels each.
    std::vector<Case> cases = {
        {"25 bytes", std::vector<uint8_t>(25, 0)},
        {"image type 4", tgaBytes({.type = 4, .depth = 8, .data = {1}})},
        {"image type 0", tgaBytes({.type = 0, .depth = 8, .data = {1}})},
        {"image type 12", tgaBytes({.type = 12, .depth = 8, .data = {1}})},
        {"pixel depth 12", tgaBytes({.type = 2, .depth = 12, .data = {1, 2}})},
        {"map entries of 7 bits", tgaBytes({.type = 1, .depth = 8, .mapBits = 7, .map = {1}})},
        {"width 0", tgaBytes({.type = 2, .width = 0, .depth = 24})},
        {"65535 x 65535 in a small file",
         tgaBytes(
             {.type = 10, .width = 65535, .height = 65535, .depth = 24, .data = {0xFF, 1, 2, 3}})},
    };
    // A colour map that runs past the end of the file.
    std::vector<uint8_t> pastEnd = tgaBytes({.type = 1, .depth = 8, .mapBits = 24, .data = {0}});
    // The flag has to be set by hand because tgaBytes saw no map bytes. The length 0xFFFF then
    // claims 65535 * 3 = 196605 bytes of map in a file of 52.
    pastEnd[1] = 1;
    pastEnd[5] = 0xFF;
    pastEnd[6] = 0xFF;
    cases.push_back({"map past the end", pastEnd});
    for (const Case& c : cases) {
        EXPECT_EQ(ReadTGA(write("bad.tga", c.bytes).c_str()), 0u) << c.what;
        // Checked after each case, so a leftover image is blamed on the file that caused it.
        EXPECT_EQ(MM_GetImageHandle(0), 0u) << c.what;
    }
    EXPECT_EQ(ReadTGA((dir_.path() / "missing.tga").c_str()), 0u);
    EXPECT_EQ(ReadTGA(nullptr), 0u);
    // A directory is a path that exists but cannot be read as a file; it must end like a missing
    // one.
    EXPECT_EQ(ReadTGA(dir_.path().c_str()), 0u);
    EXPECT_EQ(imgio::lastErrorCode(), 0) << "the Targa reader sets no last error";
}

TEST_F(TgaRead, CutFilesGiveAClearResult) {
    const std::string whole =
        testsupport::readFile(testsupport::testData("tga/pillow-common/200x32_p_tl_rle.tga"));
    // The cuts fall on and around the edges of the layout: the 18-byte header, the 26 bytes of a
    // footer, and the end of the map, 256 * 3 = 768 bytes after the header.
    for (size_t cut : {0, 17, 18, 25, 26, 100, 18 + 768, 18 + 768 + 1, 4000}) {
        const std::string part = whole.substr(0, cut);
        const MM_IMAGE_HANDLE image =
            ReadTGA(write("cut.tga", std::vector<uint8_t>(part.begin(), part.end())).c_str());
        // Up to the colour map's end and one coded byte after it, the file
        // holds too little to make a 200 x 32 picture of run-length packets.
        if (cut <= 18 + 768 + 1) {
            EXPECT_EQ(image, 0u) << cut;
        } else {
            // Only that an image is made is checked here; its pixels are not compared. 200 x 32 is
            // 6400 pixels, at least 50 run packets of 2 bytes, and the 4000-byte cut leaves room
            // for far more than those 100 bytes.
            ASSERT_NE(image, 0u) << cut;
            MM_DeleteImage(image);
        }
    }
}

} // namespace tgatest
