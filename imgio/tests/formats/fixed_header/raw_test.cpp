// The raw reader's core: the size a layout accounts for (in 64 bits), the
// pixel types of the bit counts, SwapPixelBytes, and files read with a
// layout, byte orders swapped and short files zero-filled.
#include "camera_test_support.h"
#include "raw_file.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rawtest {

namespace fs = std::filesystem;
using cameratest::expectedPlanes;
using cameratest::makeFixture;
using cameratest::planeBytes;

TEST(RawLayout, ExpectedSizesAndPixelTypes) {
    // A row's size is header + tail + width x height x whole bytes per pixel, with the bits
    // rounded up to bytes: 12 bits count as 2, so 10 x 10 gives 200, and 24 bits at 3 x 1 with a
    // tail of 5 give 9 + 5 = 14. Bits of 0 or below add no pixel bytes, which leaves the header's
    // 7. The last row passes even 64 bits, and the result must stop at UINT64_MAX instead of
    // wrapping.
    const struct {
        int32_t bits;
        uint32_t w, h, header, tail;
        uint64_t expected;
    } sizes[] = {
        {16, 512, 1024, 64, 0, 1048640},
        {16, 512, 1024, 0, 0, 1048576},
        {12, 10, 10, 0, 0, 200},
        {1, 10, 10, 1, 2, 103},
        {24, 3, 1, 0, 5, 14},
        {0, 10, 10, 7, 0, 7},
        {-3, 10, 10, 7, 0, 7},
        // Sizes whose product passes 32 bits never wrap round to a small file.
        {8, 65536, 65536, 100, 0, (uint64_t{1} << 32) + 100},
        {24, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT64_MAX},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(imgio::raw::rawExpectedSize(s.bits, s.w, s.h, s.header, s.tail), s.expected)
            << s.bits << " bits " << s.w << " x " << s.h;

    // The rows sit on both sides of the limits between types: 8 and 9, 12 and 13, 16 and 17, 24
    // and 25. Nine bits already take two stored bytes. Colour has no palette, hence its 0 colours.
    const struct {
        int32_t bits;
        int32_t type; // 0: none
        uint32_t stored;
        int32_t colours;
    } types[] = {{0, 0, 0, 0},
                 {1, MM_8_BIT_GREY, 1, 256},
                 {8, MM_8_BIT_GREY, 1, 256},
                 {9, MM_12_BIT_GREY, 2, 256},
                 {12, MM_12_BIT_GREY, 2, 256},
                 {13, MM_16_BIT_GREY, 2, 256},
                 {16, MM_16_BIT_GREY, 2, 256},
                 {17, MM_24_BIT_COLOUR, 3, 0},
                 {24, MM_24_BIT_COLOUR, 3, 0},
                 {25, 0, 0, 0},
                 {-8, 0, 0, 0}};
    for (const auto& t : types) {
        const auto type = imgio::raw::rawPixelType(t.bits);
        // An assertion, because the two sides must agree before the optional is read; rows of type
        // 0 end here with an empty result.
        ASSERT_EQ(type.has_value(), t.type != 0) << t.bits;
        if (type) {
            EXPECT_EQ(type->type, t.type) << t.bits;
            EXPECT_EQ(type->storedBytes, t.stored) << t.bits;
            EXPECT_EQ(type->colours, t.colours) << t.bits;
        }
    }
}

TEST(RawLayout, SwapPixelBytesReversesEachPixel) {
    // None of the byte strings holds a zero byte, so building a std::string from the literal keeps
    // its full length. Pixels of 1 and 5 bytes come back unchanged; for 3 bytes the outer two
    // change places and the middle one stays.
    const struct {
        int32_t bytesPerPixel;
        std::string in, out;
    } cases[] = {
        {1, "\x01\x02\x03", "\x01\x02\x03"},
        {2, "\x12\x34\x56\x78", "\x34\x12\x78\x56"},
        {2, "\x12\x34\x56", "\x34\x12\x56"}, // a last partial pixel stays
        {3, "BGRbgr", "RGBrgb"},
        {4, "\x01\x02\x03\x04", "\x04\x03\x02\x01"},
        {5, "abcde", "abcde"},
    };
    for (const auto& c : cases) {
        // The swap works in place, so it gets a copy and the table row stays as written. The size
        // passed is in bytes, not pixels: the partial case passes 3 with 2 bytes per pixel.
        std::string bytes = c.in;
        SwapPixelBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), c.bytesPerPixel);
        EXPECT_EQ(bytes, c.out) << c.bytesPerPixel;
    }
    // A null buffer with a size that is not zero must simply return; the check is that the test
    // survives the call.
    SwapPixelBytes(nullptr, 4, 2);
}

class RawFiles : public testsupport::DiskStoreTest {};

TEST_F(RawFiles, LayoutsGiveTheirImages) {
    // The recipe says what is written to disk, the layout what the reader is told, in the order
    // width, height, bits, swap, header, tail. They differ on purpose in the case stored
    // big-endian but read with swap 0. In the cut case the full file would be 8 + 16 x 16 x 2 =
    // 520 bytes; 100 remain, so 92 bytes of pixels are real and the other 420 must be zero.
    const struct {
        const char* what;
        std::string recipe;
        imgio::raw::RawLayout layout;
        int32_t type;
    } cases[] = {
        {"8 bits with header and tail",
         R"({"format":"raw","width":13,"height":7,"bits":8,"header":9,"tail":4})",
         {13, 7, 8, 0, 9, 4},
         MM_8_BIT_GREY},
        {"12 bits in two bytes",
         R"({"format":"raw","width":10,"height":6,"bits":12})",
         {10, 6, 12, 0, 0, 0},
         MM_12_BIT_GREY},
        {"16 bits big-endian swapped",
         R"({"format":"raw","width":8,"height":3,"bits":16,"big_endian":true,"header":2})",
         {8, 3, 16, 1, 2, 0},
         MM_16_BIT_GREY},
        {"24 bits swapped",
         R"({"format":"raw","width":5,"height":4,"bits":24,"big_endian":true})",
         {5, 4, 24, 1, 0, 0},
         MM_24_BIT_COLOUR},
        {"24 bits as stored",
         R"({"format":"raw","width":5,"height":4,"bits":24,"big_endian":true,"expect_unswapped_big":true})",
         {5, 4, 24, 0, 0, 0},
         MM_24_BIT_COLOUR},
        {"pixels cut",
         R"({"format":"raw","width":16,"height":16,"bits":16,"header":8,"cut":100})",
         {16, 16, 16, 0, 8, 0},
         MM_16_BIT_GREY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / (std::string(c.what) + ".raw");
        makeFixture(file, c.recipe);
        const MM_IMAGE_HANDLE image = imgio::raw::readRawWithLayout(file.c_str(), c.layout);
        ASSERT_NE(image, 0u);
        EXPECT_EQ(MM_GetImageType(image), c.type);
        EXPECT_EQ(MM_GetWidth(image), c.layout.width);
        EXPECT_EQ(planeBytes(image), expectedPlanes(file));
        char name[256];
        EXPECT_STREQ(MM_GetName(image, name), file.c_str());
        // Colour images are left out because they carry no palette. The ramp of a raw grey image
        // starts at 1, unlike the SPE images, whose ramp starts at 0.
        if (c.type != MM_24_BIT_COLOUR) {
            EXPECT_TRUE(cameratest::isGreyRampFrom(cameratest::lutOf(image), 1));
        }
        MM_DeleteImage(image);
    }
    // The bytes 0x12 0x34, swapped, are the value 0x1234.
    testsupport::writeFile(dir_ / "word.raw", std::string("\x12\x34", 2));
    const MM_IMAGE_HANDLE word =
        imgio::raw::readRawWithLayout((dir_ / "word.raw").c_str(), {1, 1, 16, 1, 0, 0});
    ASSERT_NE(word, 0u);
    uint16_t value = 0;
    // The two plane bytes are read in the machine's own order: on a little-endian machine the
    // swapped bytes 0x34 0x12 give 0x1234, and without the swap the value would be 0x3412.
    std::memcpy(&value, planeBytes(word).data(), 2);
    EXPECT_EQ(value, 0x1234);

    // No width, no height, and bit counts just below and above the range 1 to 24. The file named
    // exists, so the handle 0 comes from the layout; the call after the loop turns this round,
    // with a good layout and no file.
    const imgio::raw::RawLayout refused[] = {
        {0, 4, 8, 0, 0, 0}, {4, 0, 8, 0, 0, 0}, {4, 4, 0, 0, 0, 0}, {4, 4, 25, 0, 0, 0}};
    for (const auto& layout : refused)
        EXPECT_EQ(imgio::raw::readRawWithLayout((dir_ / "word.raw").c_str(), layout), 0u);
    EXPECT_EQ(imgio::raw::readRawWithLayout((dir_ / "missing.raw").c_str(), {4, 4, 8, 0, 0, 0}),
              0u);
}

} // namespace rawtest
